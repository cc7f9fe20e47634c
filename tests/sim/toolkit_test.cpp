/*
 * Exercises SimToolkit: forms built from a FormDesign as hidden windows of the program's process,
 * user actions addressed by form and control name, and a modal message box and popup menu. The box
 * and the menu spin the SimEventLoop until they are dismissed, while tasks the test put on the
 * VirtualClock run inside that wait. The tests also cover form timers, closing a form while its
 * handler waits, and EndProgram, which throws ProgramEnded through every wait. Each test checks
 * the sentences the toolkit reports through Happened, in order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/sim/sim_event_loop.h"
#include "platform/sim/sim_toolkit.h"

namespace stormcrest::sim {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// By default a control is visible and sits directly on the form.
ControlDesign Control(std::string name, ControlKind kind, std::string caption = "",
                      bool visible = true, std::string container = "") {
  ControlDesign control;
  control.name = std::move(name);
  control.kind = kind;
  control.caption = std::move(caption);
  control.visible = visible;
  control.container = std::move(container);
  return control;
}

ControlDesign Timer(std::string name, int intervalMs, bool enabled) {
  ControlDesign timer = Control(std::move(name), ControlKind::kTimer);
  timer.timerIntervalMs = intervalMs;
  timer.timerEnabled = enabled;
  return timer;
}

// Text13, List1 and Picture1 start hidden, while Label5 is visible but sits inside the hidden
// Picture1. Timer1 starts disabled, and the menu's first item has the name "Ider" and the caption
// "Idler".
FormDesign MainDesign() {
  FormDesign form;
  form.name = "Form3";
  form.caption = "Stormcrest²";
  form.controls = {
      Control("Label1", ControlKind::kLabel, "Options"),
      Control("Label3", ControlKind::kLabel, "X"),
      Control("Text13", ControlKind::kTextBox, "", false),
      Control("Text1", ControlKind::kTextBox, "reason"),
      Control("List1", ControlKind::kListBox, "", false),
      Control("Picture1", ControlKind::kPictureBox, "", false),
      Control("Label5", ControlKind::kLabel, "in the strip", true, "Picture1"),
      Timer("Timer1", 1000, false),
  };
  // Handlers are keyed by the item's name, but the user chooses items by caption.
  form.menus = {MenuDesign{"file", "file", {{"Ider", "Idler"}, {"link", "Link sender"}}}};
  return form;
}

class ToolkitTest : public ::testing::Test {
 protected:
  ToolkitTest() {
    // Collects every sentence the toolkit reports, in order.
    toolkit.Happened = [this](const std::string& sentence) { seen.push_back(sentence); };
  }

  VirtualClock clock;
  SimDesktop desktop{clock};
  SimEventLoop loop{clock};
  ProcessId program = desktop.CreateProcess("stormcrest");
  // Declared after the desktop, loop and program process it is built on.
  SimToolkit toolkit{desktop, loop, program};
  std::vector<std::string> seen;
  // A user action or client event at a virtual time; it runs inside whatever wait is going on.
  void At(std::chrono::nanoseconds when, std::function<void()> action) {
    clock.Schedule(Instant(when), std::move(action));
  }
};

TEST_F(ToolkitTest, AFormIsAHiddenWindowOfTheProgramWithItsDesignValues) {
  bool loaded = false;
  const auto form = toolkit.LoadForm(MainDesign());
  form->On("", FormEvent::kLoad, [&] { loaded = true; });
  // The window's class comes from the program, and its caption is the design's caption; the lookup
  // ignores case.
  const WindowHandle window = desktop.FindWindow("stormcrestFORM", "STORMCREST²");
  ASSERT_NE(window, 0u);
  EXPECT_EQ(window, form->Handle());
  EXPECT_EQ(desktop.OwnerProcess(window), program);
  EXPECT_FALSE(desktop.IsWindowVisible(window));
  EXPECT_FALSE(form->IsVisible());
  EXPECT_FALSE(loaded);  // Load is the caller's to run

  EXPECT_EQ(form->Text("Label1"), "Options");
  EXPECT_EQ(form->Text("Text1"), "reason");
  EXPECT_FALSE(form->ControlVisible("Text13"));
  EXPECT_TRUE(form->ControlVisible("Label3"));
  EXPECT_EQ(form->ListCount("List1"), 0);
  EXPECT_FALSE(form->TimerEnabled("Timer1"));
  form->ListAdd("List1", "Bobby");
  form->ListAdd("List1", "jimbob");
  EXPECT_EQ(form->ListItem("List1", 1), "jimbob");
  // Index 2 is past the two items, so the result is empty, as it is for -1.
  EXPECT_EQ(form->ListItem("List1", 2), "");
  EXPECT_EQ(form->ListItem("List1", -1), "");
  form->SetText("Text13", "3");
  EXPECT_EQ(form->Text("Text13"), "3");

  form->Show();
  // Showing an already visible form reports nothing more; "Form3 shown" appears once in the
  // sentences.
  form->Show();
  EXPECT_TRUE(desktop.IsWindowVisible(window));
  form->Minimize();
  EXPECT_TRUE(form->IsMinimized());
  form->Show();
  EXPECT_TRUE(form->IsMinimized());  // only the user restores it
  EXPECT_TRUE(toolkit.Restore("Form3"));
  EXPECT_FALSE(form->IsMinimized());
  form->Hide();
  // Closing destroys the window and frees the name, so FindForm no longer finds it.
  form->Close();
  EXPECT_FALSE(desktop.IsWindow(window));
  EXPECT_EQ(toolkit.FindForm("Form3"), nullptr);
  EXPECT_THAT(seen, ElementsAre("Form3 shown", "Form3 minimized", "Form3 restored", "Form3 hidden",
                                "Form3 closed"));
}

// A click is accepted only on a loaded, visible, unminimized form, and only on an existing control
// that is visible inside visible containers and can be clicked at all. Timers and menu items
// cannot be clicked. An accepted click counts even when no handler is set.
TEST_F(ToolkitTest, ClicksReachOnlyWhatTheUserCouldClick) {
  const auto form = toolkit.LoadForm(MainDesign());
  std::vector<std::string> clicked;
  for (const char* name : {"", "Label1", "Text13", "Label5", "Timer1", "Ider"}) {
    form->On(name, FormEvent::kClick, [&clicked, name] { clicked.emplace_back(name); });
  }
  form->On("", FormEvent::kMouseDown, [&clicked] { clicked.emplace_back("background pressed"); });
  EXPECT_FALSE(toolkit.Click("Form3", "Label1")) << "the form is still hidden";
  form->Show();

  struct Case {
    const char* control;
    bool accepted;
  };
  const Case cases[] = {
      {"Label1", true},  {"Label3", true},   // no handler: nothing happens, but it was clickable
      {"", true},        {"Text13", false},  // hidden
      {"Label5", false},                     // visible, but in a hidden picture box
      {"Timer1", false}, {"Ider", false},    // a menu item is chosen, not clicked
      {"Nope", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toolkit.Click("Form3", c.control), c.accepted) << c.control;
  }
  // Only accepted clicks with a handler ran: Label3 was accepted but has none.
  EXPECT_THAT(clicked, ElementsAre("Label1", ""));

  EXPECT_TRUE(toolkit.MouseDown("Form3", ""));
  EXPECT_TRUE(toolkit.Type("Form3", "Text1", "gone to lunch"));
  EXPECT_EQ(form->Text("Text1"), "gone to lunch");
  // Typing works only in a visible text box; a label is refused.
  EXPECT_FALSE(toolkit.Type("Form3", "Label1", "no"));
  EXPECT_FALSE(toolkit.Type("Form3", "Text13", "hidden"));
  form->SetControlVisible("Picture1", true);
  // Once its container is shown, Label5 can be clicked.
  EXPECT_TRUE(toolkit.Click("Form3", "Label5"));
  form->Minimize();
  EXPECT_FALSE(toolkit.Click("Form3", "Label1"));
  form->Close();
  EXPECT_FALSE(toolkit.Click("Form3", ""));
  EXPECT_FALSE(toolkit.Click("Form9", ""));
  EXPECT_THAT(clicked, ElementsAre("Label1", "", "background pressed", "Label5"));
}

// MessageBox does not return until OK is pressed, and the loop keeps running meanwhile. The
// one-second timer ticks at 1s and 2s, and its clicks are refused because the box is modal. The
// action at 2500ms presses OK, and a second press fails because no box is open.
TEST_F(ToolkitTest, TheMessageBoxWaitsForOkWhileEventsGoOn) {
  auto form = toolkit.LoadForm(MainDesign());
  form->Show();
  std::vector<std::string> steps;
  const auto ticker = loop.StartTimer(1s, [&] {
    steps.push_back("tick");
    EXPECT_FALSE(toolkit.Click("Form3", "Label1")) << "the box is modal";
  });
  At(2500ms, [&] {
    EXPECT_TRUE(toolkit.MessageBoxOpen());
    EXPECT_EQ(toolkit.MessageBoxText(), "Welcome ");
    EXPECT_EQ(toolkit.MessageBoxCaption(), "Stormcrest");
    EXPECT_NE(desktop.FindWindow("#32770", "Stormcrest"), 0u);
    EXPECT_TRUE(toolkit.PressOk());
    EXPECT_FALSE(toolkit.PressOk());
  });
  toolkit.MessageBox("Welcome ", "Stormcrest");
  steps.push_back("box returned");
  // The box returned exactly when OK was pressed.
  EXPECT_EQ(loop.SteadyNow(), Instant(2500ms));
  EXPECT_THAT(steps, ElementsAre("tick", "tick", "box returned"));
  EXPECT_FALSE(toolkit.MessageBoxOpen());
  EXPECT_EQ(desktop.FindWindow("#32770", std::nullopt), 0u);
  EXPECT_TRUE(toolkit.Click("Form3", "Label1"));
  EXPECT_THAT(seen, ElementsAre("Form3 shown", "message box \"Stormcrest\": Welcome "));
}

// PopupMenu waits until an item is chosen or the menu is dismissed, and runs the chosen item's
// click handler before it returns. Each opening reports the menu's captions. An unknown menu name
// throws invalid_argument and leaves no menu open.
TEST_F(ToolkitTest, ThePopupMenuRunsTheChosenItemBeforeItReturns) {
  const auto menuHolder = toolkit.LoadForm(MainDesign());
  std::vector<std::string> steps;
  menuHolder->On("Ider", FormEvent::kClick, [&] { steps.push_back("Idler chosen"); });

  At(1s, [&] {
    EXPECT_TRUE(toolkit.MenuOpen());
    EXPECT_THAT(toolkit.MenuItems(), ElementsAre("Idler", "Link sender"));
    EXPECT_FALSE(toolkit.ChooseMenuItem("Ider")) << "items are chosen by caption";
    EXPECT_TRUE(toolkit.ChooseMenuItem("Idler"));
  });
  toolkit.PopupMenu(*menuHolder, "file");
  steps.push_back("returned");
  EXPECT_EQ(loop.SteadyNow(), Instant(1s));

  At(2s, [&] { EXPECT_TRUE(toolkit.DismissMenu()); });
  toolkit.PopupMenu(*menuHolder, "file");  // "Link sender" has no handler anyway
  steps.push_back("dismissed");

  EXPECT_THROW(toolkit.PopupMenu(*menuHolder, "no such menu"), std::invalid_argument);
  EXPECT_FALSE(toolkit.MenuOpen());
  EXPECT_FALSE(toolkit.ChooseMenuItem("Idler"));
  EXPECT_FALSE(toolkit.DismissMenu());
  EXPECT_THAT(steps, ElementsAre("Idler chosen", "returned", "dismissed"));
  EXPECT_THAT(seen, ElementsAre("menu file: Idler, Link sender", "menu file: Idler, Link sender"));
}

// Timer2, enabled by design, ticks at 700 and 1400ms and is disabled at 1500ms. Timer1 ticks at 1s
// and 2s and is disabled at 2500ms. Re-enabled at 3200ms, it ticks at 4200 and 5200ms rather than
// at 4000, because enabling restarts the interval. Closing the form at 5500ms stops every timer.
TEST_F(ToolkitTest, TimersTickWhileEnabledAndEnablingRestartsTheInterval) {
  FormDesign design = MainDesign();
  design.controls.push_back(Timer("Timer2", 700, true));  // enabled by design: runs from the load
  const auto form = toolkit.LoadForm(design);
  std::vector<std::pair<std::string, Instant>> ticks;
  for (const char* name : {"Timer1", "Timer2"}) {
    form->On(name, FormEvent::kTimer,
             [&ticks, this, name] { ticks.emplace_back(name, loop.SteadyNow()); });
  }
  form->SetTimerEnabled("Timer1", true);
  At(1500ms, [&] { form->SetTimerEnabled("Timer2", false); });
  At(2500ms, [&] { form->SetTimerEnabled("Timer1", false); });
  At(3200ms, [&] { form->SetTimerEnabled("Timer1", true); });
  At(5500ms, [&] { form->Close(); });
  loop.RunUntil(Instant(10s));
  EXPECT_THAT(ticks, ElementsAre(std::pair{std::string("Timer2"), Instant(700ms)},
                                 std::pair{std::string("Timer1"), Instant(1s)},
                                 std::pair{std::string("Timer2"), Instant(1400ms)},
                                 std::pair{std::string("Timer1"), Instant(2s)},
                                 std::pair{std::string("Timer1"), Instant(4200ms)},
                                 std::pair{std::string("Timer1"), Instant(5200ms)}));
  // After the close the enabled flag reads false.
  EXPECT_FALSE(form->TimerEnabled("Timer1"));
}

// The click handler waits 5s. At 2s a scheduled task closes the form and drops the test's only
// pointer, yet the dispatch keeps the form alive until the handler returns. A closed form reads
// back empty text, and every change the handler tries has no effect.
TEST_F(ToolkitTest, AHandlerOutlivesItsFormClosedDuringItsWait) {
  auto form = toolkit.LoadForm(MainDesign());
  form->Show();
  std::weak_ptr<Form> watch = form;
  std::vector<std::string> steps;
  form->On("Label1", FormEvent::kClick, [&, raw = form.get()] {
    // The predicate is never true, so this simply waits 5s of virtual time while scheduled tasks
    // run.
    loop.SpinUntil([] { return false; }, loop.SteadyNow() + 5s);
    // Nobody but this handler's dispatch holds the form now.
    steps.push_back(watch.expired() ? "gone" : "alive");
    steps.push_back(raw->IsClosed() ? "closed" : "open");
    steps.push_back("text '" + raw->Text("Text1") + "'");
    raw->SetText("Text1", "x");
    raw->ListAdd("List1", "x");
    raw->SetTimerEnabled("Timer1", true);
    raw->Show();
    raw->On("Label1", FormEvent::kClick, [] {});
    steps.push_back(raw->IsVisible() || raw->TimerEnabled("Timer1") || raw->ListCount("List1") > 0
                        ? "changed"
                        : "untouched");
  });
  At(2s, [&] {
    form->Close();
    form.reset();
  });
  EXPECT_TRUE(toolkit.Click("Form3", "Label1"));
  EXPECT_THAT(steps, ElementsAre("alive", "closed", "text ''", "untouched"));
  // Once the handler returned, nothing holds the form.
  EXPECT_TRUE(watch.expired()) << "the handler released the form";
}

// A posted task opens a message box at time 0. While it waits, the click at 1s is refused and the
// click at 2s targets a hidden form. At 3s another task opens a popup menu inside the box's wait.
// At 4s EndProgram throws ProgramEnded, which unwinds the menu's wait and then the box's, so
// neither "menu returned" nor "box returned" is recorded. Afterwards every form is closed, and
// later calls fail or throw without a second report.
TEST_F(ToolkitTest, EndProgramUnwindsEveryWaitAndClosesEverything) {
  auto main = toolkit.LoadForm(MainDesign());
  FormDesign idleDesign = MainDesign();
  idleDesign.name = "Form2";
  auto idle = toolkit.LoadForm(idleDesign);
  main->Show();
  std::vector<std::string> steps;
  // Never runs: the only click on Label3 comes while the box is open and is refused, so "X
  // clicked" is never recorded.
  main->On("Label3", FormEvent::kClick, [&] {
    steps.push_back("X clicked");
    toolkit.EndProgram();
  });
  loop.PostTask([&] {
    try {
      toolkit.MessageBox("hello", "Stormcrest");
    } catch (const ProgramEnded&) {
      steps.push_back("box unwound");
      // Rethrown so the unwinding goes on through the outer waits.
      throw;
    }
    steps.push_back("box returned");
  });
  At(1s, [&] {
    // The box blocks the click; pressing OK lets it through on the next action.
    EXPECT_FALSE(toolkit.Click("Form3", "Label3"));
  });
  At(2s, [&] {
    EXPECT_TRUE(toolkit.MessageBoxOpen());
    toolkit.Click("Form2", "");  // hidden
  });
  At(3s, [&] {
    loop.PostTask([&] {
      toolkit.PopupMenu(*idle, "file");
      steps.push_back("menu returned");
    });
  });
  At(4s, [&] {
    // A nested box and a menu are open; the user ends the program from a timer-like event.
    EXPECT_TRUE(toolkit.MenuOpen());
    try {
      toolkit.EndProgram();
    } catch (const ProgramEnded&) {
      steps.push_back("end thrown");
      throw;
    }
  });
  EXPECT_TRUE(loop.RunUntil(Instant(60s)));
  EXPECT_THAT(steps, ElementsAre("end thrown", "box unwound"));
  EXPECT_TRUE(toolkit.Ended());
  EXPECT_TRUE(main->IsClosed());
  EXPECT_TRUE(idle->IsClosed());
  EXPECT_FALSE(toolkit.MessageBoxOpen());
  EXPECT_FALSE(toolkit.MenuOpen());
  EXPECT_TRUE(desktop.Children(0).empty()) << "every window of the program is gone";
  EXPECT_THAT(seen, ElementsAre("Form3 shown", "message box \"Stormcrest\": hello",
                                "menu file: Idler, Link sender", "program ended"));
  EXPECT_FALSE(toolkit.Click("Form3", "Label3"));
  // A form loaded after the end is closed from the start.
  EXPECT_TRUE(toolkit.LoadForm(MainDesign())->IsClosed());
  EXPECT_THROW(toolkit.EndProgram(), ProgramEnded);
  EXPECT_EQ(seen.size(), 4u) << "the end is reported once";
}

// The form's window answers a drag-move system command by reporting a drag. A WM_CLOSE runs the
// SystemClose handler when there is one and leaves the form open; without a handler the form
// closes and its handle becomes 0.
TEST_F(ToolkitTest, TheFormsWindowAnswersTheDragAndTheSystemsClose) {
  const auto main = toolkit.LoadForm(MainDesign());
  FormDesign otherDesign = MainDesign();
  otherDesign.name = "Form1";
  const auto other = toolkit.LoadForm(otherDesign);
  int systemCloses = 0;
  main->On("", FormEvent::kSystemClose, [&] { ++systemCloses; });

  desktop.SendMessage(main->Handle(), wm::kSysCommand, kSysCommandDragMove, 0);
  desktop.SendMessage(main->Handle(), wm::kClose, 0, 0);
  EXPECT_EQ(systemCloses, 1);
  EXPECT_FALSE(main->IsClosed()) << "the handler decides";
  desktop.PostMessage(other->Handle(), wm::kClose, 0, 0);
  // The posted close is handled only when the clock runs it.
  clock.RunDue();
  EXPECT_TRUE(other->IsClosed()) << "without a handler the form closes";
  EXPECT_EQ(other->Handle(), 0u);
  EXPECT_THAT(seen, ElementsAre("Form3 dragged", "Form1 closed"));
}

}  // namespace
}  // namespace stormcrest::sim
