// The client killed while the program is in the middle of a command: the program keeps running
// and answering, its command runs out within its bounds, and once a client is back (a new
// practice-client.exe, found by the program as it finds any client) the next command works.
#include <string>

#include <gtest/gtest.h>

#include "forms/designs.h"
#include "platform/bounds.h"
#include "tests/wine_e2e/session.h"

namespace stormcrest::e2e {
namespace {

namespace form3 = app::form3;

// Long enough for the interrupted command to have run out, so that none of it reaches the next
// client: the IM window's wait ends only at its bound, and the rest of a ".x" is its pauses
// (three a member, 1.5 s at most each), since its waits on the client end once the windows are
// gone.
constexpr std::chrono::milliseconds kInterruptedCommandRunsOut = bounds::kImWindowOpen + 3s;
// Many times the program's look at the room, for a loaded machine.
constexpr std::chrono::milliseconds kProgramSeesTheRoom = 50 * bounds::kChatScanInterval;

class ClientGone : public WineSession {
 protected:
  // Kills the client, then checks that the program survives it and stays responsive.
  void KillClientUnderTheProgram(ClientRun& client) {
    client.process->Kill();
    ASSERT_FALSE(client.process->Running());
    EXPECT_TRUE(ProgramAnswers()) << "the program hangs in its command's wait";
    EXPECT_EQ(program_->WaitForExit(kInterruptedCommandRunsOut), std::nullopt)
        << "the program ended with its client";
    EXPECT_TRUE(ProgramAnswers());
  }

  // A new client beside the running program. The program takes what a room it first sees
  // already holds as said before it came, so the user gives it a moment before typing, as a
  // person coming back to the room would.
  ClientRun& ClientBack() {
    ClientRun& client = StartClient(false);
    Sleep(static_cast<DWORD>(kProgramSeesTheRoom.count()));
    return client;
  }

  void EndProgramWithX(ClientRun& client) {
    ASSERT_TRUE(windows_.Click(form3::kName, form3::kLabel3));
    Expect(client, UnloadLines() + Entries{"* program ended"});
    EXPECT_EQ(program_->WaitForExit(kProcessExits), 0u);
  }
};

TEST_F(ClientGone, InTheMiddleOfX) {
  ClientRun& first = StartProgramBesideClient();
  UserSays(".x bob");
  // Killed once Bobby is ignored: the program is between its ignore box and its confirmation.
  Expect(first, {Said(".x bob"), "* member window of Bobby opened", "* Bobby is now ignored"});
  ASSERT_NO_FATAL_FAILURE(KillClientUnderTheProgram(first));

  ClientRun& second = ClientBack();
  UserSays(".x bob");
  Expect(second, Entries{Said(".x bob")} + XedMember("Bobby") + XedMember("jimbob"));
  EndProgramWithX(second);
  CloseClient(second, {"* input:", "* ignored: Bobby, jimbob"});
}

TEST_F(ClientGone, InTheMiddleOfImsOff) {
  // This client never opens the IM window: the program is waiting for it when the client goes.
  ClientRun& first = StartProgramBesideClient({"--fault", "im-window-never-opens"});
  UserSays(".imsoff");
  Expect(first, {Said(".imsoff"), "* keyword \"aol://9293:$im_off \""});
  ASSERT_NO_FATAL_FAILURE(KillClientUnderTheProgram(first));

  // Nothing of the first attempt comes to the new client: the IMs-off line only with its IM.
  ClientRun& second = ClientBack();
  UserSays(".imsoff");
  Expect(second, ImsOff());
  EndProgramWithX(second);
  CloseClient(second, {"* input:", "* ignored:"});
}

}  // namespace
}  // namespace stormcrest::e2e
