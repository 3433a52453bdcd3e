/*
 * Feeds the raw bytes that terminals send for keys into the key decoder and checks which keys come
 * out. Bytes go in through key_decoder_feed, key_decoder_timeout settles what is still pending
 * once no more bytes come, and key_decoder_wait_ms tells how long to wait before that. The time is
 * handed in with each call, so the tests choose it and never sleep. Most tests are tables of byte
 * strings run through one helper; the last one reads keys through the blocking reader over a fake
 * terminal.
 */
#include "services/keys/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/input/key_reader.h"
#include "services/keys/keys.h"
#include "support/fake_terminal.h"
#include "support/key_literals.h"

namespace korvale {
namespace {

// Feeds `bytes` one a millisecond apart, then lets a second pass, and
// returns every key that came out.
std::vector<Key> decode(const std::string& bytes) {
  // A new decoder for each string, so no case depends on what an earlier one left pending.
  KeyDecoder decoder;
  std::vector<Key> keys;
  std::int64_t now = 0;
  // Only the first count entries of the result are keys. One byte can yield two: Enter after a
  // pending Esc gives the Esc and the Enter together.
  auto take = [&keys](const DecodedKeys& out) {
    for (int i = 0; i < out.count; ++i) keys.push_back(out.keys[static_cast<std::size_t>(i)]);
  };
  // The cast keeps bytes from 0x80 up, such as those of UTF-8 glyphs, from turning negative where
  // char is signed.
  for (const char c : bytes) take(key_decoder_feed(decoder, static_cast<unsigned char>(c), ++now));
  take(key_decoder_timeout(decoder, now + 1000));
  // Whatever came in, even half a sequence, the timeout must leave the decoder ready for a new
  // key.
  EXPECT_EQ(decoder.state, KeyDecoder::State::ground);
  return keys;
}

// The bytes are a std::string so that a zero byte can be one of them. An empty key list means that
// the bytes are swallowed without a trace, which differs from the key named other.
struct SequenceCase {
  const char* name;
  std::string bytes;
  std::vector<Key> keys;
};

void check_cases(const std::vector<SequenceCase>& cases) {
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(c.bytes), c.keys);
  }
}

TEST(KeyDecoder, XtermAndVteSequences) {
  using enum Key;
  // The modifier parameter is one more than a sum of shift 1, alt 2, ctrl 4 and meta 8. So 5 is
  // ctrl, 6 is ctrl with shift, 9 is meta and 13 is ctrl with meta. Shift is ignored on cursor
  // keys, while alt or meta turns them into other. Keypad keys after ESC O are their characters
  // plus 0x40: p is 0x70 and gives 0x30, the digit 0.
  check_cases({
      {"up", "\x1b[A", {up}},
      {"down", "\x1b[B", {down}},
      {"right", "\x1b[C", {right}},
      {"left", "\x1b[D", {left}},
      {"application cursor keys", "\x1bOA\x1bOB\x1bOC\x1bOD", {up, down, right, left}},
      {"home and end", "\x1b[H\x1b[F", {home, end}},
      {"application home and end", "\x1bOH\x1bOF", {home, end}},
      {"ctrl-left", "\x1b[1;5D", {ctrl_left}},
      {"ctrl-right", "\x1b[1;5C", {ctrl_right}},
      {"ctrl-home", "\x1b[1;5H", {ctrl_home}},
      {"ctrl-end", "\x1b[1;5F", {ctrl_end}},
      {"ctrl-shift-left is ctrl-left", "\x1b[1;6D", {ctrl_left}},
      {"shift-left is left", "\x1b[1;2D", {left}},
      {"alt-left is not named", "\x1b[1;3D", {other}},
      {"meta-left is not named", "\x1b[1;9D", {other}},
      {"ctrl-meta-right is not named", "\x1b[1;13C", {other}},
      {"ctrl-up is not named", "\x1b[1;5A", {other}},
      {"insert", "\x1b[2~", {insert}},
      {"delete key gives delete, not backspace", "\x1b[3~", {delete_key}},
      {"ctrl-delete is not named", "\x1b[3;5~", {other}},
      {"page up and down", "\x1b[5~\x1b[6~", {page_up, page_down}},
      {"ctrl-page up and down", "\x1b[5;5~\x1b[6;5~", {ctrl_page_up, ctrl_page_down}},
      {"shift-tab", "\x1b[Z", {shift_tab}},
      {"F1..F4",
       "\x1bOP\x1bOQ\x1bOR\x1bOS",
       {function_key, function_key, function_key, function_key}},
      {"F5 and F12", "\x1b[15~\x1b[24~", {function_key, function_key}},
      {"shift-F1", "\x1b[1;2P", {modified_function_key}},
      {"ctrl-F5", "\x1b[15;5~", {modified_function_key}},
      {"alt-F12", "\x1b[24;3~", {modified_function_key}},
      {"keypad enter and digits", "\x1bOM\x1bOp\x1bOy\x1bOk", keys(enter, "09+")},
      {"old xterm modifier after SS3", "\x1bO5D", {ctrl_left}},
  });
}

TEST(KeyDecoder, TmuxScreenRxvtAndLinuxConsoleSequences) {
  using enum Key;
  // Here the modifier can sit in the final byte: ^ marks ctrl, and $ or a lower-case letter after
  // ESC [ marks shift, while a lower-case letter after ESC O marks ctrl. ESC [ 25 ~ stands for
  // different keys on rxvt and on the Linux console, which does no harm since both are modified
  // function keys. In ESC [ [ A the second bracket must not be taken as the final byte, or the A
  // would come out as typed text.
  check_cases({
      {"tmux home", "\x1b[1~", {home}},
      {"tmux end", "\x1b[4~", {end}},
      {"tmux ctrl-home", "\x1b[1;5~", {ctrl_home}},
      {"rxvt home", "\x1b[7~", {home}},
      {"rxvt end", "\x1b[8~", {end}},
      {"rxvt ctrl-left", "\x1bOd", {ctrl_left}},
      {"rxvt ctrl-right", "\x1bOc", {ctrl_right}},
      {"rxvt ctrl-up", "\x1bOa", {other}},
      {"rxvt ctrl-home", "\x1b[7^", {ctrl_home}},
      {"rxvt ctrl-end", "\x1b[8^", {ctrl_end}},
      {"rxvt ctrl-page up", "\x1b[5^", {ctrl_page_up}},
      {"rxvt shift-left", "\x1b[d", {left}},
      {"rxvt shift-insert", "\x1b[2$", {insert}},
      {"rxvt F1", "\x1b[11~", {function_key}},
      {"rxvt ctrl-F1", "\x1b[11^", {modified_function_key}},
      {"rxvt shift-F3", "\x1b[25~", {modified_function_key}},
      {"rxvt shift-F10", "\x1b[34~", {modified_function_key}},
      {"linux F1..F5", "\x1b[[A\x1b[[E", {function_key, function_key}},
      {"linux F6", "\x1b[17~", {function_key}},
      {"linux shift-F1", "\x1b[25~", {modified_function_key}},
      {"keypad middle", "\x1b[E\x1b[G", {other, other}},
  });
}

TEST(KeyDecoder, ControlBytes) {
  using enum Key;
  // Some control bytes act as editing keys: 0x0b is home, 0x0e is end, 0x1c is right and 0x1d is
  // left. Carriage return and line feed stay apart as enter and ctrl-enter, and both 8 and 127 are
  // backspace.
  check_cases({
      {"ctrl-c", "\x03", {ctrl_c}},
      {"enter", "\r", {enter}},
      {"line feed", "\n", {ctrl_enter}},
      {"backspace as 8", "\x08", {backspace}},
      {"backspace as 127", "\x7f", {backspace}},
      {"tab", "\t", {tab}},
      {"ctrl-2", std::string(1, '\0'), {ctrl_2}},
      {"ctrl-t", "\x14", {ctrl_t}},
      {"other controls pass through", "\x01\x0b\x0e\x11\x13\x1a\x1c\x1d",
       keys("\x01", home, end, "\x11\x13\x1a", right, left)},
      {"printable bytes", "a ~Z", keys("a ~Z")},
  });
}

TEST(KeyDecoder, EscapeAlone) {
  using enum Key;
  // An Esc can be a key of its own, the prefix of an alt key or the start of a sequence, and the
  // next byte decides. ESC O and ESC [ stay open after two bytes, so only the timeout settles them
  // as alt keys. In the glyph case the Esc has to be remembered over three more bytes, which
  // together give one key and not three.
  check_cases({
      {"lone esc", "\x1b", {escape}},
      {"esc esc", "\x1b\x1b", {escape, escape}},
      {"esc then a sequence", "\x1b\x1b[D", {escape, left}},
      {"esc then enter", "\x1b\r", {escape, enter}},
      {"esc then ctrl-c", "\x1b\x03", {escape, ctrl_c}},
      {"esc then backspace as 127", "\x1b\x7f", {escape, backspace}},
      {"alt-letter", "\x1bx\x1bQ", {alt_letter_or_digit, alt_letter_or_digit}},
      {"alt-digit",
       "\x1b"
       "5",
       {alt_letter_or_digit}},
      {"alt-O alone", "\x1bO", {alt_letter_or_digit}},
      {"alt-[ alone is not named", "\x1b[", {other}},
      {"alt-punctuation is not named", "\x1b.", {other}},
      {"alt-glyph is not named", "\x1b\xe2\x98\xba", {other}},
  });
}

// The lone Esc is settled only once the timeout has passed since its last
// byte; a sequence whose bytes come slowly but within it stays one key.
TEST(KeyDecoder, EscapeTimeout) {
  KeyDecoder decoder;
  // With nothing pending there is no deadline, and -1 says so.
  EXPECT_EQ(key_decoder_wait_ms(decoder, 0), -1);
  EXPECT_EQ(key_decoder_feed(decoder, 0x1b, 1000).count, 0);
  EXPECT_EQ(key_decoder_wait_ms(decoder, 1000), escape_timeout_ms);
  EXPECT_EQ(key_decoder_wait_ms(decoder, 1050), escape_timeout_ms - 50);
  // One millisecond early gives nothing; the deadline itself already counts as passed.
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
    // Asking for the timeout before each byte imitates a reader that wakes up between them. The
    // six bytes have five gaps, so the last comes 300 ms after the Esc, yet only each gap of 60 ms
    // has to stay below escape_timeout_ms.
    EXPECT_EQ(key_decoder_timeout(decoder, now).count, 0);
    last = key_decoder_feed(decoder, static_cast<unsigned char>(c), now);
    now += 60;
  }
  ASSERT_EQ(last.count, 1);
  EXPECT_EQ(last.keys[0], Key::ctrl_left);

  // Esc, then [ after the timeout: Esc, then [ typed.
  key_decoder_feed(decoder, 0x1b, 9000);
  // The Esc is settled before the bracket is fed, so the bracket finds the decoder at rest and is
  // an ordinary character, though it comes only 5 ms later.
  const DecodedKeys esc = key_decoder_timeout(decoder, 9000 + escape_timeout_ms);
  const DecodedKeys bracket = key_decoder_feed(decoder, '[', 9000 + escape_timeout_ms + 5);
  ASSERT_EQ(esc.count, 1);
  ASSERT_EQ(bracket.count, 1);
  EXPECT_EQ(esc.keys[0], Key::escape);
  EXPECT_EQ(bracket.keys[0], '['_key);
}

TEST(KeyDecoder, Utf8ToCodePage) {
  using key::typed;
  // The codes are those of code page 437. A glyph arrives as typed(code), which keeps the house,
  // code 127, apart from the byte 127 that means backspace. The Greek beta shares 225 with the
  // sharp s that it resembles. A well-formed character outside the page gives a single other,
  // however many bytes it has.
  check_cases({
      {"smiling face is 1", "\xe2\x98\xba", {typed(1)}},
      {"house is 127", "\xe2\x8c\x82", {typed(127)}},
      {"small square is 254", "\xe2\x96\xa0", {typed(254)}},
      {"no-break space is 255", "\xc2\xa0", {typed(255)}},
      {"c cedilla is 128", "\xc3\x87", {typed(128)}},
      {"e acute is 130", "\xc3\xa9", {typed(130)}},
      {"box corner is 200", "\xe2\x95\x9a", {typed(200)}},
      {"greek beta stands for sharp s", "\xce\xb2", {typed(225)}},
      {"euro sign has no code", "\xe2\x82\xac", {Key::other}},
      {"four-byte character has no code", "\xf0\x9f\x98\x80", {Key::other}},
      {"glyphs between letters",
       "A\xe2\x99\xa5"
       "B",
       keys("A", typed(3), "B")},
  });
}

TEST(KeyDecoder, GarbageGivesNoKey) {
  using enum Key;
  // Dropping a broken sequence must not drop the key that breaks it: the A after two bytes of a
  // glyph is still typed, and ctrl-c inside an open sequence still comes through. An ESC there
  // starts a new sequence and gives no escape key. The huge parameter is too large for 32 bits,
  // but the arrow takes its modifier from the second parameter, 5, so the key is still ctrl-left.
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
      {"huge parameter", "\x1b[123456789012;5D", {ctrl_left}},
  });
}

// A key's sequence is short; a longer one names no key, up to its final
// byte, and the decoder's counters stop at their caps however many bytes
// come (an endless run of parameter bytes once overflowed them).
TEST(KeyDecoder, LongSequencesAreSwallowedWithCountersAtTheirCaps) {
  using enum Key;
  // 32 bytes after ESC [ still name a key, 33 do not.
  const std::string padding(static_cast<std::size_t>(longest_key_sequence) - 2, '0');
  // The padding is two short of the limit, so that "1D" fills it exactly: 30 zeros and 2 bytes
  // make 32. Leading zeros leave the parameter at 1, so only the length separates the first row
  // from the second.
  check_cases({
      {"longest sequence", "\x1b[" + padding + "1D", {left}},
      {"one byte longer", "\x1b[0" + padding + "1D", {}},
      {"one byte longer, then a key", "\x1b[0" + padding + "1D\x1b[C", {right}},
  });

  struct Case {
    const char* name;
    std::string body;  // repeated after ESC [ until the sequence is long
  };
  const Case cases[] = {
      {"parameters", "1;"},       {"separators only", ";"}, {"digits only", "9"},
      {"sub-parameters", "1:2;"}, {"intermediates", " "},   {"private markers", "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    std::int64_t now = 0;
    // Keys are counted from the very first byte, so one that slips out anywhere in the long run
    // shows in the total checked at the end.
    int keys_out = key_decoder_feed(decoder, 0x1b, ++now).count;
    keys_out += key_decoder_feed(decoder, '[', ++now).count;
    // The bodies have one to four bytes, so 4000 rounds bring 4000 to 16000 bytes, far beyond the
    // limit.
    for (int i = 0; i < 4000; ++i) {
      for (const char b : c.body) {
        keys_out += key_decoder_feed(decoder, static_cast<unsigned char>(b), ++now).count;
      }
      // The count stops one past the limit, which is enough to tell a sequence that is too long
      // from one that just fits. The parameter count is capped in the same way.
      ASSERT_LE(decoder.sequence_bytes, longest_key_sequence + 1);
      ASSERT_GE(decoder.param_count, 0);
      ASSERT_LE(decoder.param_count, parameters_kept + 1);
    }
    // An overlong sequence stays open until its final byte; going back to ground earlier would let
    // the rest come out as typed characters.
    EXPECT_EQ(decoder.state, KeyDecoder::State::sequence);
    EXPECT_EQ(decoder.sequence_bytes, longest_key_sequence + 1);
    EXPECT_TRUE(decoder.malformed);
    // The final byte ends it without a key; the next sequence is a key again.
    keys_out += key_decoder_feed(decoder, 'D', ++now).count;
    EXPECT_EQ(keys_out, 0);
    EXPECT_EQ(decoder.state, KeyDecoder::State::ground);
    // A plain left arrow comes out here only if nothing of the long sequence carries over into the
    // new one.
    key_decoder_feed(decoder, 0x1b, ++now);
    key_decoder_feed(decoder, '[', ++now);
    const DecodedKeys left_key = key_decoder_feed(decoder, 'D', ++now);
    ASSERT_EQ(left_key.count, 1);
    EXPECT_EQ(left_key.keys[0], left);
  }
}

// The blocking reader over a terminal: queued pairs come out in order, a lone
// Esc at the end of what was typed is settled by the wait's timeout, even a
// timeout already due, and the end of the input ends it.
TEST(KeyDecoder, ReadTerminalKey) {
  // These seven bytes hold five keys: left, a, Esc, Enter and Esc. The carriage return settles the
  // Esc before it and is a key itself, so the reader has to keep the Enter for the next call.
  testing::FakeTerminal terminal("\x1b[Da\x1b\r\x1b");
  terminal.stdin_is_terminal = true;
  KeyReader decoder;
  std::vector<Key> keys;
  // value() throws if the reader reports the end of the input, so an early end fails the test
  // here.
  for (int i = 0; i < 5; ++i) keys.push_back(read_terminal_key(terminal, decoder).value());
  EXPECT_EQ(keys, (std::vector<Key>{Key::left, 'a'_key, Key::escape, Key::enter, Key::escape}));
  // Nothing more typed: the idle wait runs out and gives no key.
  EXPECT_EQ(read_terminal_key(terminal, decoder), Key::none);

  // This input is not marked as a terminal, so running out of bytes is its end and not an idle
  // wait. The pending Esc still comes out first, and nullopt only on the call after it.
  testing::FakeTerminal closed("b\x1b");
  KeyReader second;
  EXPECT_EQ(read_terminal_key(closed, second), 'b'_key);
  EXPECT_EQ(read_terminal_key(closed, second), Key::escape);
  EXPECT_EQ(read_terminal_key(closed, second), std::nullopt);

  // Held up past the Esc's deadline between taking it and waiting again, the
  // reader settles the Esc with the first wait that ends, a wait of no time.
  struct HeldUpTerminal : testing::FakeTerminal {
    using FakeTerminal::FakeTerminal;
    // Set when a wait delivers a byte and cleared by the next look at the clock, so the clock
    // jumps once for each byte taken.
    bool byte_taken = false;
    // A negative result means that no byte came, and then the clock must not jump.
    int wait_byte(int timeout_ms) override {
      const int got = FakeTerminal::wait_byte(timeout_ms);
      byte_taken = got >= 0;
      return got;
    }
    // The byte's own time, then later.
    std::int64_t now_ms() override {
      // Returns the time from before the jump, so the Esc is stamped with its own time T while the
      // next look sees T plus twice the timeout. Its deadline, T plus the timeout, has then
      // already passed and no time is left to wait.
      const std::int64_t now = clock_ms;
      if (byte_taken) clock_ms += 2 * escape_timeout_ms;
      byte_taken = false;
      return now;
    }
  };
  HeldUpTerminal held_up("\x1b");
  held_up.stdin_is_terminal = true;
  KeyReader third;
  EXPECT_EQ(read_terminal_key(held_up, third), Key::escape);
}

}  // namespace
}  // namespace korvale
