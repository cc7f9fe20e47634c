#include "practice/snapshot_client.h"

#include <algorithm>
#include <map>

#include "platform/text.h"
#include "practice/client_profile.h"

namespace stormcrest::practice {
namespace {

using probe::CapturedWindow;
using probe::Snapshot;

bool SameClass(std::string_view a, std::string_view b) {
  return text::ToLower(a) == text::ToLower(b);
}

// The stand-in's reading of the tree: which captured window plays which part. The client knows
// its own windows, so it reads more loosely than the program: a Welcome caption in any case, a
// room missing some of its children.
class Roles {
 public:
  explicit Roles(const Snapshot& snapshot) : snapshot_(snapshot) {}

  const CapturedWindow* FirstChild(int parent, std::string_view className, int after = 0) const {
    bool passed = after == 0;
    for (const CapturedWindow* child : snapshot_.Children(parent)) {
      if (!passed) {
        passed = child->id == after;
        continue;
      }
      if (SameClass(child->className, className))
        return child;
    }
    return nullptr;
  }

  int Id(const CapturedWindow* window) const { return window == nullptr ? 0 : window->id; }

 private:
  const Snapshot& snapshot_;
};

std::vector<std::string> Split(std::string_view text, std::string_view lineEnd) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find(lineEnd);
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos)
      break;
    text.remove_prefix(end + lineEnd.size());
  }
  return lines;
}

// The line end the captured conversation uses most (CR LF when it shows none): the rebuilt box
// ends its new lines the same way.
ConversationLineEnd CapturedLineEnd(std::string_view text) {
  std::size_t crLf = 0, lf = 0, cr = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++crLf;
      ++i;
    } else if (text[i] == '\n') {
      ++lf;
    } else if (text[i] == '\r') {
      ++cr;
    }
  }
  if (lf > crLf && lf >= cr)
    return ConversationLineEnd::kLf;
  if (cr > crLf && cr > lf)
    return ConversationLineEnd::kCr;
  return ConversationLineEnd::kCrLf;
}

std::string_view LineEndText(ConversationLineEnd lineEnd) {
  switch (lineEnd) {
    case ConversationLineEnd::kLf:
      return "\n";
    case ConversationLineEnd::kCr:
      return "\r";
    case ConversationLineEnd::kCrLf:
      break;
  }
  return "\r\n";
}

// "welcome, NAME!" in any case, blanks after the comma skipped; nullopt for another caption.
std::optional<std::string> WelcomeName(std::string_view caption) {
  if (caption.size() < 8 || text::ToLower(caption.substr(0, 8)) != "welcome,")
    return std::nullopt;
  std::string_view rest = caption.substr(8);
  while (!rest.empty() && rest.front() == ' ')
    rest.remove_prefix(1);
  return std::string(rest.substr(0, rest.find('!')));
}

}  // namespace

ReplayedClient ReplaySnapshot(sim::SimDesktop& desktop, sim::VirtualClock& clock,
                              const Snapshot& snapshot) {
  ReplayedClient replayed;
  // What the snapshot shows of the client's ways: its line end, records past 2 GiB.
  ClientOptions options;
  for (const CapturedWindow& window : snapshot.windows) {
    if (window.text && SameClass(window.className, "RICHCNTL")) {
      options.lineEnd = CapturedLineEnd(*window.text);
      break;
    }
  }
  options.highRecords = std::ranges::any_of(snapshot.entries, [](const probe::CapturedEntry& e) {
    return RemoteAddress{e.itemData} >= kHighRecordsFrom;
  });
  // What the probe's watch saw of its behaviour; the file was checked when it was read.
  ApplyProfile(snapshot.profile, options);
  const auto make = [&](ClientHost& host) {
    std::map<int, WindowHandle> handles;
    // Top-level windows first, the last one first: each new one goes on top, so the first ends
    // topmost. Children then in order: each goes to the bottom of its siblings.
    for (auto window = snapshot.windows.rbegin(); window != snapshot.windows.rend(); ++window) {
      if (window->parent == 0)
        handles[window->id] = host.CreateOwnedWindow(0, window->className, window->caption);
    }
    for (const CapturedWindow& window : snapshot.windows) {
      if (window.parent != 0) {
        handles[window.id] =
            host.CreateChildWindow(handles[window.parent], window.className, window.caption);
      }
      if (window.text)
        host.SetWindowText(handles[window.id], *window.text);
    }
    const auto handle = [&](const CapturedWindow* window) {
      return window == nullptr ? WindowHandle{0} : handles[window->id];
    };

    const Roles roles(snapshot);
    const auto topLevel = snapshot.Children(0);
    const auto frame = std::ranges::find_if(
        topLevel, [](const CapturedWindow* w) { return SameClass(w->className, "AOL Frame25"); });
    const CapturedWindow* frameWindow = frame == topLevel.end() ? nullptr : *frame;
    const CapturedWindow* mdiClient =
        frameWindow == nullptr ? nullptr : roles.FirstChild(frameWindow->id, "MDIClient");
    const CapturedWindow* keywordBox = frameWindow;
    for (const std::string_view step : {"AOL Toolbar", "_AOL_Toolbar", "_AOL_Combobox", "Edit"}) {
      if (keywordBox != nullptr)
        keywordBox = roles.FirstChild(keywordBox->id, step);
    }

    ClientModel::CapturedWindows windows;
    windows.frame = handle(frameWindow);
    windows.mdiClient = handle(mdiClient);
    windows.keywordBox = handle(keywordBox);
    auto model = std::make_unique<ClientModel>(host, windows, options);

    std::vector<const CapturedWindow*> documents;
    if (mdiClient != nullptr) {
      for (const CapturedWindow* child : snapshot.Children(mdiClient->id)) {
        if (SameClass(child->className, "AOL Child"))
          documents.push_back(child);
      }
    }
    for (const CapturedWindow* document : documents) {
      if (const auto name = WelcomeName(document->caption); name && !name->empty()) {
        model->AdoptSignOn(*name, handle(document));
        break;
      }
    }

    // The room: the document window whose conversation was captured, else the first with a
    // RICHCNTL and the most of the room's other children.
    const CapturedWindow* room = nullptr;
    int best = -1;
    for (const CapturedWindow* document : documents) {
      const CapturedWindow* conversation = roles.FirstChild(document->id, "RICHCNTL");
      if (conversation == nullptr)
        continue;
      int score = conversation->text ? 10 : 0;
      for (const std::string_view cls : {"_AOL_Listbox", "_AOL_Icon", "_AOL_Static"})
        score += roles.FirstChild(document->id, cls) != nullptr ? 1 : 0;
      if (score > best) {
        best = score;
        room = document;
      }
    }
    if (room != nullptr) {
      const CapturedWindow* conversation = roles.FirstChild(room->id, "RICHCNTL");
      const CapturedWindow* input = roles.FirstChild(room->id, "RICHCNTL", conversation->id);
      const CapturedWindow* list = roles.FirstChild(room->id, "_AOL_Listbox");
      replayed.room = model->AdoptRoom(
          room->caption, handle(room), handle(conversation), handle(input), handle(list),
          conversation->text ? Split(*conversation->text, LineEndText(options.lineEnd))
                             : std::vector<std::string>{});
      if (list != nullptr && list->id == snapshot.memberList) {
        for (const probe::CapturedEntry& entry : snapshot.entries) {
          ClientModel::CapturedRecords records;
          records.entryReadable = entry.nameRecord.has_value();
          if (entry.nameBytes) {
            std::array<std::byte, kScreenNameBytes> field{};
            std::ranges::transform(*entry.nameBytes, field.begin(),
                                   [](std::uint8_t b) { return std::byte{b}; });
            records.nameField = field;
          }
          model->AdoptMember(replayed.room, entry.name, records);
        }
      }
    }
    return model;
  };
  replayed.client =
      std::make_unique<SimClient>(desktop, clock, SimClient::ModelMaker(make), options);
  return replayed;
}

}  // namespace stormcrest::practice
