// What a turn routine hands back to the play loop.
#pragma once

namespace korvale {

enum class TurnOutcome { moved, forfeited };

}  // namespace korvale
