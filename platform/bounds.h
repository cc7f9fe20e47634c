#pragma once
// Every bound on waiting for the online client, in one place. The client is another program that
// may be slow, hung or gone: no wait on it may last longer than these.
#include <chrono>

namespace stormcrest::bounds {

using namespace std::chrono_literals;

// A member window to open after the double-click on the member list.
inline constexpr std::chrono::milliseconds kMemberWindowOpen = 10s;
// Member windows left open (by the user, or closing late) to go after their WM_CLOSE, before a
// new one is asked for.
inline constexpr std::chrono::milliseconds kMemberWindowClose = 5s;
// The ignore box to show the wanted state after its click.
inline constexpr std::chrono::milliseconds kIgnoreBoxChange = 5s;
// The instant-message window to open after the keyword.
inline constexpr std::chrono::milliseconds kImWindowOpen = 10s;
// The instant-message window to go (or the error box to come) after the send click.
inline constexpr std::chrono::milliseconds kImOutcome = 10s;
// One message sent to the client's windows (a hung client must not hang the program).
inline constexpr std::chrono::milliseconds kSendMessage = 5s;
// The chat room's input box to let go of a line after its Enter (the client has taken it), before
// the user's half-typed draft goes back in. A line of ours the client has not taken is never typed
// over (its pending Enter would say what replaced it): the next line waits this long for it too,
// then is given up untyped.
inline constexpr std::chrono::milliseconds kChatLineTaken = 2s;
// A line still in the box past that bound is looked at this often (the box's length alone, one
// message, while it stays put), so that keys the user types behind it are out before the client
// takes the box; as often as a wait on the client's windows looks.
inline constexpr std::chrono::milliseconds kHeldLineLook = 10ms;
// Once it has gone, a draft held back that finds the box holding the user's newer words looks
// this often for the box to be empty again.
inline constexpr std::chrono::milliseconds kHeldDraftLook = 200ms;
// Both looks stop this long after they began. The line and the draft are still known past it: the
// program's next line in that box waits for the line, and the draft goes back after it.
inline constexpr std::chrono::milliseconds kHeldDraftWatch = 60s;
// The probe's whole look at the client. Past it the probe asks the client nothing more and reports
// what it has; a window lookup or caption read costs the client nothing and goes on.
inline constexpr std::chrono::milliseconds kProbeRun = 60s;
// The probe's watch of the chat room while the user chats (--watch): this long unless the user
// names a length, and never longer than the longest.
inline constexpr std::chrono::seconds kProbeWatchDefault = 60s;
inline constexpr std::chrono::seconds kProbeWatchLongest = 3600s;
// How often the watch reads the room's boxes (and at once when the client raises an event on the
// conversation box). Twice the scanners' fast pace, so that what they would have seen is seen.
inline constexpr std::chrono::milliseconds kProbeWatchLook = 20ms;

// A look the client's window events wake comes at once, but no sooner than this after the last
// (events in a burst bring one look); a woken look that found nothing looks again this much later.
// A room still settling or young (kChatRoomYoung) is polled this often.
inline constexpr std::chrono::milliseconds kChatScanInterval = 40ms;
// Where the client raises no events for its conversation (polling), the looks come this often
// while lines come: a line waits up to this (plus the timer's lateness) to be seen, which no user
// tells from 40 ms, while a room with a line a second costs the client a few messages a second,
// not 40 (each look asks one or two things, and reads the box only when they changed).
inline constexpr std::chrono::milliseconds kChatBusyScanInterval = 200ms;
// After this long with nothing new, a look asks the client one thing, the conversation's length,
// where the box's length has shown each of its changes so far, or its start where that has; else
// it asks both. The looks then come at...
inline constexpr std::chrono::milliseconds kChatQuietSpell = 400ms;
// ...this pace: a quiet room's looks, one message each, stay under five a second. A line said in a
// quiet room waits up to the interval (plus the timer's lateness) to be seen.
inline constexpr std::chrono::milliseconds kChatQuietScanInterval = 220ms;
static_assert(kChatBusyScanInterval <= kChatQuietScanInterval &&
              kChatBusyScanInterval < kChatQuietSpell);
// The box's length has shown this many changes in a row: a quiet look asks it alone. Else, where
// its start has (a full box pushing out its oldest lines as long as those it adds), the start.
inline constexpr int kChatLengthTrustedAfter = 3;
// A look whose cheap test (the conversation's length and first characters) shows nothing new reads
// no further; a whole reading still comes at least this often, so that a change the test cannot
// show (a box whose length and start stay put) waits at most this long plus a look.
inline constexpr std::chrono::milliseconds kChatWholeReadingInterval = 1s;
// The client's window events, where it raises them for its conversation box, wake a look at once
// (but not sooner than kChatScanInterval after the last one). The looks trust them after this
// many changes in a row that an event on the box announced...
inline constexpr int kChatEventsTrustedAfter = 3;
// ...and then come on their own only this often, in case the events stop; a change found by such
// a look, unannounced, ends the trust and brings the polling pace back.
inline constexpr std::chrono::milliseconds kChatTrustedScanInterval = 1s;
// Meanwhile the room on top is checked this often (a window lookup, no message to the client, but
// a wake-up and a round trip through Wine's server each). A room brought on top with an event
// (Windows raises them for a window shown, reordered or focused) is looked at at once; one brought
// on top with none (Wine raises none of those) is noticed within this, plus the timer's lateness:
// a room the user has just brought up, whose first line is still to come.
inline constexpr std::chrono::milliseconds kChatTrustedRoomCheckInterval = 500ms;
static_assert(kChatTrustedScanInterval % kChatTrustedRoomCheckInterval == 0ms);
// While trusted, a whole reading of a box whose length and start stay put comes this often.
inline constexpr std::chrono::milliseconds kChatTrustedWholeReadingInterval = 5s;
// The room found under another of the client's windows on top (an instant message over the room)
// is taken to be the room while that window stays on top, and the client's windows are walked
// again this often: a room brought right under the top window, which only a program does, is
// noticed within this. Any change of the top window is noticed at the next look.
inline constexpr std::chrono::milliseconds kChatCoveredRoomWalk = 1s;
// A room's first readings are its start, never news, but for the user's lines seen leaving its
// input box: it settles once its box has shown the same text this long (a client filling it in
// pieces, or answering nothing at first, is still at it before)...
inline constexpr std::chrono::milliseconds kChatRoomSettle = 500ms;
// ...or this long after it first showed any text, in a room whose lines never stop.
inline constexpr std::chrono::milliseconds kChatRoomSettleLimit = 3s;
// A room is young this long after it was first looked at on top (or first showed text, where
// that came later): about the longest a client takes to fill its box in pieces (three pieces up to
// 2 s apart), plus the look that sees the last. Its box may still show old lines after it settled,
// so a line of the user's there is a command only where its input box saw it leave; other
// members' lines are reported as they come. While young it is polled at kChatScanInterval, its
// input box at every look: the user's line is seen on its way however quickly it is sent.
inline constexpr std::chrono::milliseconds kChatRoomYoung = 4200ms;
static_assert(kChatRoomYoung >= 2 * 2s + 2 * kChatScanInterval);
// The room's input box, followed so that the user's lines are known new when the room shows them:
// asked at every look while the room is young or not followed, its box reads empty or the input
// box holds text; else this often, so that a quiet room costs little more than its conversation.
inline constexpr std::chrono::milliseconds kChatInputLookInterval = 2s;
// The room is polled at kChatScanInterval while its input box holds a text that changed within
// this (a line being typed, or waiting for the client to send it); a draft left longer costs
// the busy or quiet pace only.
inline constexpr std::chrono::milliseconds kChatTypingFollowed = 2s;
// A text seen leaving the input box answers a line of the room that begins with it for this long
// while the room is on top (a client may take its lines late); past it, it was not said (the user
// wiped it) and answers none.
inline constexpr std::chrono::milliseconds kChatLeftInputKept = 15s;
// Readings of the conversation per look when it keeps outgrowing the room left for it (a client
// adding lines while it is read); after these the look is given up until the next.
inline constexpr int kChatReadAttempts = 3;
// How often a wait on another process's windows looks again when no event woke it.
inline constexpr std::chrono::milliseconds kWindowPollTick = 10ms;

}  // namespace stormcrest::bounds
