/*
 * Checks how terminal input bytes become keys, mostly through tables that pair a byte string with
 * the keys it must give. The decoder takes one byte at a time together with the current time and
 * keeps its state between calls, so an unfinished sequence is settled either by a later byte or by
 * a timeout call. Time is a plain number passed in, which lets these tests run without waiting.
 * The last test drives the same decoder through the blocking reader over a fake terminal.
 */
#include "services/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/terminal/keys.h"
#include "support/fake_terminal.h"
#include "support/key_literals.h"

namespace korvale {
namespace {

// Feeds `bytes` one a millisecond apart, then lets a second pass, and
// returns every key that came out.
std::vector<Key> decode(const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  std::int64_t now = 0;
  auto take = [&keys](const DecodedKeys& out) {
    // Only the first `count` entries are valid. One byte can give two keys: the Enter after a lone
    // Esc settles the Esc and adds itself.
    for (int i = 0; i < out.count; ++i) keys.push_back(out.keys[static_cast<std::size_t>(i)]);
  };
  for (const char c : bytes) take(key_decoder_feed(decoder, static_cast<unsigned char>(c), ++now));
  // Settles whatever the last bytes left open, such as a lone Esc, which has no byte after it to
  // decide what it is.
  take(key_decoder_timeout(decoder, now + 1000));
  // Holds for garbage and cut-off sequences too: a decoder left in the middle of one would swallow
  // or misread the next key typed.
  EXPECT_EQ(decoder.state, KeyDecoder::State::ground);
  return keys;
}

struct SequenceCase {
  const char* name;
  // A std::string rather than a C string, because the ctrl-2 case is a single zero byte, which a C
  // string would lose.
  std::string bytes;
  std::vector<Key> keys;
};

void check_cases(const std::vector<SequenceCase>& cases) {
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(c.bytes), c.keys);
  }
}

constexpr Key beep = Key::bell;
// A key that comes out and has no effect. It differs from an empty list in the tables, which means
// that no key came out at all.
constexpr Key nothing = Key::ignored;

TEST(KeyDecoder, XtermAndVteSequences) {
  using enum Key;
  // The number after the semicolon is the modifier: 1 plus 1 for shift, 2 for alt and 4 for ctrl.
  // So 5 is ctrl, 3 is alt, and 6 is ctrl with shift, which here gives the same key as ctrl alone.
  check_cases({
      {"up", "\x1b[A", {up}},
      {"down", "\x1b[B", {down}},
      {"right", "\x1b[C", {right}},
      {"left", "\x1b[D", {left}},
      {"application cursor keys", "\x1bOA\x1bOB\x1bOC\x1bOD", {up, down, right, left}},
      {"home and end", "\x1b[H\x1b[F", {home, end}},
      {"application home and end", "\x1bOH\x1bOF", {home, end}},
      {"ctrl-left", "\x1b[1;5D", {word_left}},
      {"ctrl-right", "\x1b[1;5C", {word_right}},
      {"ctrl-home", "\x1b[1;5H", {ctrl_home}},
      {"ctrl-end", "\x1b[1;5F", {erase_to_end}},
      {"ctrl-shift-left is ctrl-left", "\x1b[1;6D", {word_left}},
      {"shift-left is left", "\x1b[1;2D", {left}},
      {"alt-left is ignored", "\x1b[1;3D", {nothing}},
      {"ctrl-up is ignored", "\x1b[1;5A", {nothing}},
      {"insert", "\x1b[2~", {insert}},
      {"delete key gives delete, not backspace", "\x1b[3~", {delete_key}},
      {"ctrl-delete is ignored", "\x1b[3;5~", {nothing}},
      {"page up and down beep", "\x1b[5~\x1b[6~", {beep, beep}},
      {"ctrl-page up and down beep", "\x1b[5;5~\x1b[6;5~", {beep, beep}},
      {"shift-tab beeps", "\x1b[Z", {beep}},
      {"F1..F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {nothing, nothing, nothing, nothing}},
      {"F5 and F12", "\x1b[15~\x1b[24~", {nothing, nothing}},
      {"shift-F1 beeps", "\x1b[1;2P", {beep}},
      {"ctrl-F5 beeps", "\x1b[15;5~", {beep}},
      {"alt-F12 beeps", "\x1b[24;3~", {beep}},
      {"keypad enter and digits", "\x1bOM\x1bOp\x1bOy\x1bOk", keys(enter, "09+")},
      {"old xterm modifier after SS3", "\x1bO5D", {word_left}},
  });
}

TEST(KeyDecoder, TmuxScreenRxvtAndLinuxConsoleSequences) {
  using enum Key;
  // These terminals mark modifiers in other ways: rxvt ends a sequence with ^ for ctrl or $ for
  // shift, or uses a lower-case letter. The Linux console's F1 to F5 have a second [ that must not
  // end the sequence, or the letter after it would come out as typed. ESC [ 25 ~ is listed for two
  // terminals; the bytes are the same, so the key must be too.
  check_cases({
      {"tmux home", "\x1b[1~", {home}},
      {"tmux end", "\x1b[4~", {end}},
      {"tmux ctrl-home", "\x1b[1;5~", {ctrl_home}},
      {"rxvt home", "\x1b[7~", {home}},
      {"rxvt end", "\x1b[8~", {end}},
      {"rxvt ctrl-left", "\x1bOd", {word_left}},
      {"rxvt ctrl-right", "\x1bOc", {word_right}},
      {"rxvt ctrl-up", "\x1bOa", {nothing}},
      {"rxvt ctrl-home", "\x1b[7^", {ctrl_home}},
      {"rxvt ctrl-end", "\x1b[8^", {erase_to_end}},
      {"rxvt ctrl-page up", "\x1b[5^", {beep}},
      {"rxvt shift-left", "\x1b[d", {left}},
      {"rxvt shift-insert", "\x1b[2$", {insert}},
      {"rxvt F1", "\x1b[11~", {nothing}},
      {"rxvt ctrl-F1", "\x1b[11^", {beep}},
      {"rxvt shift-F3", "\x1b[25~", {beep}},
      {"rxvt shift-F10", "\x1b[34~", {beep}},
      {"linux F1..F5", "\x1b[[A\x1b[[E", {nothing, nothing}},
      {"linux F6", "\x1b[17~", {nothing}},
      {"linux shift-F1", "\x1b[25~", {beep}},
      {"keypad middle", "\x1b[E\x1b[G", {nothing, nothing}},
  });
}

TEST(KeyDecoder, ControlBytes) {
  using enum Key;
  check_cases({
      {"ctrl-c", "\x03", {ctrl_c}},
      {"enter", "\r", {enter}},
      {"line feed", "\n", {line_feed}},
      {"backspace as 8", "\x08", {backspace}},
      {"backspace as 127", "\x7f", {backspace}},
      {"tab", "\t", {tab}},
      {"ctrl-2 beeps", std::string(1, '\0'), {beep}},
      {"ctrl-t does nothing", "\x14", {nothing}},
      {"other controls pass through", "\x01\x0b\x0e\x11\x13\x1a\x1c\x1d",
       keys("\x01", home, end, "\x11\x13\x1a", right, left)},
      {"printable bytes", "a ~Z", keys("a ~Z")},
  });
}

TEST(KeyDecoder, EscapeAlone) {
  using enum Key;
  // An Esc is a key of its own when another Esc, a control byte or the timeout follows, but a
  // printable byte after it makes a single alt key. O and [ also open longer sequences, so alone
  // they are settled only by the timeout. The glyph's three bytes after an Esc count as one
  // ignored key.
  check_cases({
      {"lone esc", "\x1b", {escape}},
      {"esc esc", "\x1b\x1b", {escape, escape}},
      {"esc then a sequence", "\x1b\x1b[D", {escape, left}},
      {"esc then enter", "\x1b\r", {escape, enter}},
      {"esc then ctrl-c", "\x1b\x03", {escape, ctrl_c}},
      {"alt-letter beeps", "\x1bx\x1bQ", {beep, beep}},
      {"alt-digit beeps",
       "\x1b"
       "5",
       {beep}},
      {"alt-O alone beeps", "\x1bO", {beep}},
      {"alt-[ alone is ignored", "\x1b[", {nothing}},
      {"alt-punctuation is ignored", "\x1b.", {nothing}},
      {"alt-glyph is ignored", "\x1b\xe2\x98\xba", {nothing}},
  });
}

// The lone Esc is settled only once the timeout has passed since its last
// byte; a sequence whose bytes come slowly but within it stays one key.
TEST(KeyDecoder, EscapeTimeout) {
  KeyDecoder decoder;
  // -1 means that nothing is pending, so the caller may wait for input without a limit.
  EXPECT_EQ(key_decoder_wait_ms(decoder, 0), -1);
  EXPECT_EQ(key_decoder_feed(decoder, 0x1b, 1000).count, 0);
  EXPECT_EQ(key_decoder_wait_ms(decoder, 1000), escape_timeout_ms);
  EXPECT_EQ(key_decoder_wait_ms(decoder, 1050), escape_timeout_ms - 50);
  // The limit is inclusive: one millisecond short of it gives nothing, and the exact millisecond
  // settles the Esc.
  EXPECT_EQ(key_decoder_timeout(decoder, 1000 + escape_timeout_ms - 1).count, 0);
  const DecodedKeys settled = key_decoder_timeout(decoder, 1000 + escape_timeout_ms);
  ASSERT_EQ(settled.count, 1);
  EXPECT_EQ(settled.keys[0], Key::escape);
  EXPECT_EQ(key_decoder_wait_ms(decoder, 2000), -1);

  // Esc [ 1 ; 5 D with 60 ms between bytes: each byte restarts the wait.
  const std::string slow = "\x1b[1;5D";
  std::int64_t now = 5000;
  DecodedKeys last;
  for (const char c : slow) {
    // Asked just before each byte is fed, 60 ms after the one before. The six bytes arrive at 5000
    // to 5300, and a key here would mean that the sequence had been broken up.
    EXPECT_EQ(key_decoder_timeout(decoder, now).count, 0);
    last = key_decoder_feed(decoder, static_cast<unsigned char>(c), now);
    now += 60;
  }
  ASSERT_EQ(last.count, 1);
  EXPECT_EQ(last.keys[0], Key::word_left);

  // Esc, then [ after the timeout: Esc, then [ typed.
  key_decoder_feed(decoder, 0x1b, 9000);
  // The timeout call has to come before the next byte is fed; fed first, the [ would join the
  // pending Esc as the start of a sequence.
  const DecodedKeys esc = key_decoder_timeout(decoder, 9000 + escape_timeout_ms);
  const DecodedKeys bracket = key_decoder_feed(decoder, '[', 9000 + escape_timeout_ms + 5);
  ASSERT_EQ(esc.count, 1);
  ASSERT_EQ(bracket.count, 1);
  EXPECT_EQ(esc.keys[0], Key::escape);
  EXPECT_EQ(bracket.keys[0], '['_key);
}

TEST(KeyDecoder, Utf8ToCodePage) {
  using key::typed;
  // The bytes are first joined into a code point, which is then looked up in the code page: E2 98
  // BA is U+263A, and that is code 1. A well-formed character without a code still gives an
  // ignored key, unlike the malformed bytes in the next test.
  check_cases({
      {"smiling face is 1", "\xe2\x98\xba", {typed(1)}},
      {"house is 127", "\xe2\x8c\x82", {typed(127)}},
      {"small square is 254", "\xe2\x96\xa0", {typed(254)}},
      {"no-break space is 255", "\xc2\xa0", {typed(255)}},
      {"c cedilla is 128", "\xc3\x87", {typed(128)}},
      {"e acute is 130", "\xc3\xa9", {typed(130)}},
      {"box corner is 200", "\xe2\x95\x9a", {typed(200)}},
      {"greek beta stands for sharp s", "\xce\xb2", {typed(225)}},
      {"euro sign has no code", "\xe2\x82\xac", {nothing}},
      {"four-byte character has no code", "\xf0\x9f\x98\x80", {nothing}},
      {"glyphs between letters",
       "A\xe2\x99\xa5"
       "B",
       keys("A", typed(3), "B")},
  });
}

TEST(KeyDecoder, GarbageGivesNoKey) {
  using enum Key;
  // Malformed or unknown input disappears, but the byte that cuts it short keeps its own meaning:
  // the A is typed, ctrl-c still arrives, and an Esc starts a new sequence. F4 90 80 80 would be
  // U+110000, one past the last code point. The huge parameter does not fit in 32 bits, yet the 5
  // after it must still be read as ctrl.
  check_cases({
      {"overlong form", "\xc0\x80", {}},
      {"overlong three-byte form", "\xe0\x80\x80", {}},
      {"surrogate", "\xed\xa0\x80", {}},
      {"past U+10FFFF", "\xf4\x90\x80\x80", {}},
      {"lone continuation bytes", "\x80\xbf", {}},
      {"bytes that start nothing", "\xf5\xfe\xff", {}},
      {"cut short by an ascii byte",
       "\xe2\x98"
       "A",
       {'A'_key}},
      {"cut short at the end", "\xe2\x98", {}},
      {"unknown csi", "\x1b[?1;2c", {}},
      {"bracketed paste marks", "\x1b[200~\x1b[201~", {}},
      {"unknown final", "\x1b[1;5x", {}},
      {"intermediate byte", "\x1b[0 q", {}},
      {"focus report", "\x1b[I\x1b[O", {}},
      {"unfinished csi", "\x1b[1;5", {}},
      {"csi cut short by ctrl-c", "\x1b[1;\x03", {ctrl_c}},
      {"csi cut short by esc", "\x1b[1\x1b[D", {left}},
      {"keys after a swallowed sequence", "\x1b[?25hab", keys("ab")},
      {"huge parameter", "\x1b[123456789012;5D", {word_left}},
  });
}

// The blocking reader over a terminal: queued pairs come out in order, a lone
// Esc at the end of what was typed is settled by the wait's timeout, and the
// end of the input ends it.
TEST(KeyDecoder, ReadTerminalKey) {
  testing::FakeTerminal terminal("\x1b[Da\x1b\r\x1b");
  terminal.stdin_is_terminal = true;
  KeyDecoder decoder;
  std::vector<Key> keys;
  // The fourth key needs no new byte: the Enter came out together with the Esc before it and was
  // kept for the next call. value() throws if the input ends early.
  for (int i = 0; i < 5; ++i) keys.push_back(read_terminal_key(terminal, decoder).value());
  EXPECT_EQ(keys, (std::vector<Key>{Key::left, 'a'_key, Key::escape, Key::enter, Key::escape}));
  // Nothing more typed: the idle wait runs out and gives a key that does
  // nothing.
  EXPECT_EQ(read_terminal_key(terminal, decoder), Key::ignored);

  testing::FakeTerminal closed("b\x1b");
  KeyDecoder second;
  EXPECT_EQ(read_terminal_key(closed, second), 'b'_key);
  // The end of the input settles the pending Esc first; only the call after that reports the end.
  EXPECT_EQ(read_terminal_key(closed, second), Key::escape);
  EXPECT_EQ(read_terminal_key(closed, second), std::nullopt);
}

}  // namespace
}  // namespace korvale
