#include "bench/baseline_chat_scanner.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "client/chat_lines.h"
#include "client/window_locators.h"
#include "platform/bounds.h"
#include "platform/messages.h"

namespace stormcrest::bench {

using namespace client;

namespace {

using namespace std::chrono_literals;

constexpr std::string_view kSpeakerEnd = ":\t";
constexpr std::chrono::milliseconds kBaselineScanInterval = 40ms;

// Room left in the buffer beyond the length the box gave: a line or two added between the length
// and the text still fits, and the reading is then whole.
std::size_t RoomToSpare(std::size_t length) {
  return 256 + length / 4;
}

}  // namespace

struct BaselineChatScanner::State {
  Desktop& desktop;
  EventLoop& events;
  std::unique_ptr<Timer> timer;
  // Tasks already posted to the loop look here before they report: the scanner may be gone.
  std::shared_ptr<BaselineChatScanner*> alive;
  WindowHandle room = 0;
  ConversationFollower follower;
  Figures figures;

  State(BaselineChatScanner& scanner, Desktop& d, EventLoop& e)
      : desktop(d), events(e), alive(std::make_shared<BaselineChatScanner*>(&scanner)) {}

  // The reading step: the box's whole text at one moment, or nullopt. WM_GETTEXTLENGTH and
  // WM_GETTEXT are two messages, and the client may add and trim lines between them: the text is
  // asked for with room to spare, and a reply that fills the buffer may be cut off, so it is asked
  // for again. A reply that does not fill it is the whole text as the client held it then.
  std::optional<std::string> ReadConversation(WindowHandle chatRoom) {
    const WindowHandle box = FindChild(desktop, chatRoom, window_class::kRichText);
    std::size_t length = static_cast<std::size_t>(
        std::max<LResult>(desktop.SendMessage(box, wm::kGetTextLength, 0, 0), 0));
    std::size_t capacity = 0;
    for (int attempt = 0; attempt < bounds::kChatReadAttempts; ++attempt) {
      if (attempt > 0)
        ++figures.rereads;
      capacity = std::max(length + RoomToSpare(length), 2 * capacity) + 1;
      TextReply reply = desktop.SendGetTextInto(box, capacity);
      if (!reply.answered)
        break;
      if (!reply.filled)
        return std::move(reply.text);
      length = static_cast<std::size_t>(
          std::max<LResult>(desktop.SendMessage(box, wm::kGetTextLength, 0, 0), 0));
    }
    ++figures.unreadable;
    return std::nullopt;
  }

  // Takes the room's current end as the point from which lines are new.
  void StartFromCurrentEnd() {
    room = FindChatRoom(desktop);
    follower.Restart(room != 0 ? ReadConversation(room) : std::optional<std::string>(""));
  }

  void Poll() {
    const WindowHandle current = FindChatRoom(desktop);
    // No room for now: keep the last reading, so that the same room coming back goes on where
    // it was.
    if (current == 0)
      return;
    ++figures.looks;
    if (current != room) {
      StartFromCurrentEnd();
      return;
    }
    std::optional<std::string> reading = ReadConversation(current);
    if (!reading)
      return;  // nothing is known of this look: the next goes on from the last whole reading
    ConversationFollower::Step step = follower.Follow(std::move(*reading));
    if (step.resynced)
      ++figures.resyncs;
    for (const std::string& line : step.lines)
      Report(line);
  }

  // Reported through the loop, one task a line in order, so that a line can arrive inside
  // another handler's wait.
  void Report(const std::string& line) {
    if (line.empty())
      return;
    ++figures.lines;
    const std::size_t speakerEnd = line.find(kSpeakerEnd);
    std::string speaker;
    std::string said = line;
    if (speakerEnd != std::string::npos) {
      speaker = line.substr(0, speakerEnd);
      said = line.substr(speakerEnd + kSpeakerEnd.size());
    }
    events.PostTask([weak = std::weak_ptr<BaselineChatScanner*>(alive),
                     speaker = std::move(speaker), said = std::move(said)] {
      const std::shared_ptr<BaselineChatScanner*> scanner = weak.lock();
      if (!scanner)
        return;
      // A copy, so that the handler may replace itself while it runs.
      const auto handler = (*scanner)->ChatLine;
      if (handler)
        handler(speaker, said);
    });
  }
};

BaselineChatScanner::BaselineChatScanner(Desktop& desktop, EventLoop& events)
    : state_(std::make_unique<State>(*this, desktop, events)) {}

BaselineChatScanner::~BaselineChatScanner() = default;

void BaselineChatScanner::ScanOn() {
  if (state_->timer)
    return;
  state_->StartFromCurrentEnd();
  state_->timer =
      state_->events.StartTimer(kBaselineScanInterval, [state = state_.get()] { state->Poll(); });
}

const BaselineChatScanner::Figures& BaselineChatScanner::figures() const {
  return state_->figures;
}

}  // namespace stormcrest::bench
