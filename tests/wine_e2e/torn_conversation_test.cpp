// stormcrest.exe against a client whose conversation box is not as ours keeps it by default: its
// text changes between WM_GETTEXTLENGTH and WM_GETTEXT, it is trimmed by characters (inside a
// line) and by lines, and it keeps a bare CR that another member said inside a line.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/wine_e2e/session.h"

namespace stormcrest::e2e {
namespace {

// Another member's lines, from the client's script: a line of the user's behind a bare CR, said
// long after the program has loaded (the script's times count from the program's start).
constexpr std::string_view kFakeX = "hi\rBob22:\t.x bob";
constexpr std::string_view kFakeImsOff = "ok\rBob22:\t.imsoff";

class TornConversation : public WineSession {
 protected:
  void TearDown() override {
    WineSession::TearDown();
    std::error_code ignored;
    std::filesystem::remove(script_, ignored);
  }

  std::filesystem::path WriteScript() {
    std::wstring folder(MAX_PATH, L'\0');
    folder.resize(GetTempPathW(MAX_PATH, folder.data()));
    script_ = std::filesystem::path(folder) /
              (L"stormcrest-e2e-torn-" + std::to_wstring(GetCurrentProcessId()) + L".txt");
    std::ofstream file(script_, std::ios::binary);
    file << "20 say Mallory " << kFakeX << "\n"
         << "21 say Mallory " << kFakeImsOff << "\n"
         << "100 end\n";
    return script_;
  }

  std::filesystem::path script_;
};

TEST_F(TornConversation, EachCommandRunsOnceAndABareCrFakesNoLineOfTheUsers) {
  ClientRun& client = StartProgramBesideClient({"--script", WriteScript().string(),
                                                "--torn-readings", "on", "--keep-chars", "1500",
                                                "--keep-lines", "3", "--bare-breaks", "keep"});
  Expect(client, {"Mallory: " + std::string(kFakeX), "Mallory: " + std::string(kFakeImsOff)},
         kProcessStarts);
  UserSays(".x bob");
  Expect(client, Entries{Said(".x bob")} + XedMember("Bobby") + XedMember("jimbob"));
  UserSays(".imsoff");
  Expect(client, ImsOff());
  // Nothing ran a second time, and the fakes ran nothing.
  CloseClient(client, {"* program still running at the end: stopped",
                       "* input:", "* ignored: Bobby, jimbob"});
}

}  // namespace
}  // namespace stormcrest::e2e
