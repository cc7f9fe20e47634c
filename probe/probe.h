#pragma once
// The client probe: looks at the client the way the program does, without changing anything in
// it (window lookups, captions, queries and memory reads only), and gives a snapshot of what it
// saw with a short report of what each of the program's locators finds, or where it breaks.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/event_loop.h"
#include "probe/snapshot.h"

namespace stormcrest::probe {

struct ProbeOptions {
  // Replace every screen name and chat text with a placeholder (MaskSnapshot).
  bool mask = false;
  // Levels walked below a top-level window, and windows walked in all.
  int maxDepth = 10;
  int maxWindows = 5000;
  // Lines of the conversation kept, from its end.
  std::size_t lastLines = 30;
  // The steady clock: the probe's questions to the client stop at bounds::kProbeRun.
  std::function<Instant()> now;
};

// What the program's locators found, by window id of the snapshot (0: nothing found; kOutside:
// found, but the walk did not reach it).
inline constexpr int kOutside = -1;

struct DocumentWindow {
  int id = 0;
  std::vector<std::string> missing;  // of the classes the locator asks for
};

struct Findings {
  int frames = 0;  // top-level "AOL Frame25" windows
  int frame = 0;
  int mdiClient = 0;
  std::vector<DocumentWindow> documents;  // every "AOL Child" of the MDI client, for the room
  int chatRoom = 0;                       // as FindChatRoom finds it
  int closestRoom = 0;                    // when there is none: the document window nearest to one
  int welcome = 0;                        // the window UserScreenName reads
  bool userNameFound = false;
  std::vector<int> nearWelcome;  // captions that look like a Welcome but are not one
  int inputBox = 0;
  int conversation = 0;
  bool conversationRead = false;
  std::size_t conversationLines = 0;  // in the whole text, before the cut
  std::size_t crLf = 0, loneLf = 0, loneCr = 0;
  bool processOpened = false;
  bool recordsRead = false;
  std::vector<int> keywordChain;  // the ids found, in order; shorter than 5 where it broke
  int memberWindow = 0;
  std::vector<DocumentWindow> memberCandidates;  // document windows with an "_AOL_Checkbox"
  int imWindow = 0;
  std::vector<std::string> imMissing;
  int errorBoxes = 0;
  bool clientStoppedAnswering = false;
};

struct ProbeResult {
  Snapshot snapshot;
  Findings findings;
  std::string report;
};

ProbeResult RunProbe(Desktop& desktop, const ProbeOptions& options);

// Every screen name and chat text replaced by a placeholder of the same length in the client's
// code page: the same name always by the same placeholder, across the whole snapshot.
void MaskSnapshot(Snapshot& snapshot);

std::string RenderReport(const Snapshot& snapshot, const Findings& findings);

// The file the probe writes: the report as comment lines, then the snapshot.
std::string SnapshotFile(const ProbeResult& result);

// The steps of the locators, for the report.
inline constexpr std::string_view kKeywordChainClasses[] = {
    "AOL Frame25", "AOL Toolbar", "_AOL_Toolbar", "_AOL_Combobox", "Edit"};

}  // namespace stormcrest::probe
