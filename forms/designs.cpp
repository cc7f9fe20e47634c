/*
 * Builds the four window designs as plain FormDesign data. The local helpers each take a
 * ControlDesign by value, set one group of fields and return it, so they compose by nesting, as in
 * InBar(WhiteOnDarkBlue(CornerLabel(...))). Form1 to Form3 start from Window, a borderless
 * dark-blue form with the shared caption. Form4 is built directly and carries only its menu. Names
 * come from the form namespaces in the header, and labels the header does not list use literals
 * such as "Label1". Places and sizes are in twips.
 */
#include "forms/designs.h"

#include <string>
#include <utility>

namespace stormcrest::app {
namespace {

// Builds one control; the optional look is set field by field by the callers.
ControlDesign Control(std::string_view name, ControlKind kind, int left, int top, int width,
                      int height, std::string caption = "") {
  // Fields that are not set here keep the defaults of ControlDesign.
  ControlDesign control;
  control.name = std::string(name);
  control.kind = kind;
  control.left = left;
  control.top = top;
  control.width = width;
  control.height = height;
  control.caption = std::move(caption);
  return control;
}

Font Arial(double points) {
  return Font{"Arial", points, true, true};
}

// A clickable label of a window's bar or corner ("X", "-").
ControlDesign CornerLabel(std::string_view name, int left, int top, int width, int height,
                          std::string caption) {
  ControlDesign label =
      Control(name, ControlKind::kLabel, left, top, width, height, std::move(caption));
  // Only the cursor differs from a plain label built by Control.
  label.cursor = CursorShape::kUpArrow;
  return label;
}

ControlDesign WhiteOnDarkBlue(ControlDesign control) {
  control.foreColor = kWhite;
  control.backColor = kDarkBlue;
  return control;
}

ControlDesign Hidden(ControlDesign control) {
  control.visible = false;
  return control;
}

// Puts a control inside the drag bar by naming the bar as its container.
ControlDesign InBar(ControlDesign control) {
  // Both windows' bars are Picture1.
  control.container = std::string(form1::kPicture1);
  return control;
}

ControlDesign DragBar(int width) {
  // The bar sits at the top-left corner, 255 twips high like the corner labels. The callers pass
  // about the form's width (3615 for Form1).
  ControlDesign bar = Control(form1::kPicture1, ControlKind::kPictureBox, 0, 0, width, 255);
  bar.backColor = kDarkBlue;
  bar.cursor = CursorShape::kMove;
  return bar;
}

FormDesign Window(std::string_view name, int left, int top, int width, int height) {
  FormDesign form;
  form.name = std::string(name);
  form.caption = std::string(kWindowCaption);
  form.left = left;
  form.top = top;
  form.width = width;
  form.height = height;
  form.borderless = true;
  form.backColor = kDarkBlue;
  return form;
}

}  // namespace

FormDesign Form1Design() {
  // Same place as Form3, left 1140 and top 1515, so the link window appears where the main window
  // stands.
  FormDesign form = Window(form1::kName, 1140, 1515, 3615, 1935);
  form.font = Arial(9.75);

  ControlDesign close = WhiteOnDarkBlue(CornerLabel(form1::kLabel7, 3360, 0, 255, 255, "X"));
  // Starting 105 twips above the bar's top with a height of 375, it ends at 270 and reaches past
  // the 255-high bar.
  ControlDesign minimize = WhiteOnDarkBlue(CornerLabel(form1::kLabel6, 3000, -105, 375, 375, "-"));
  minimize.alignment = TextAlignment::kCenter;
  minimize.font = Arial(18);

  ControlDesign title = Control(form1::kText1, ControlKind::kTextBox, 720, 240, 2895, 285);
  title.font = Arial(8.25);
  ControlDesign address = Control(form1::kText2, ControlKind::kTextBox, 720, 600, 2895, 285);
  address.font = Arial(8.25);

  ControlDesign autoSend =
      Control(form1::kCommand2, ControlKind::kCommandButton, 0, 1680, 1695, 255, "Auto send");
  autoSend.backColor = kWhite;  // the system's window background
  // Same place as "Auto send", which covers it until automatic sending starts: hidden, so
  // that it cannot be clicked while covered.
  ControlDesign stop =
      Hidden(Control(form1::kCommand3, ControlKind::kCommandButton, 0, 1680, 1695, 255, "Stop"));

  ControlDesign timer = Control(form1::kTimer1, ControlKind::kTimer, 0, 0, 0, 0);
  // 60000 ms is the minute that Label3's text promises. The timer starts disabled, and only "Auto
  // send" turns it on.
  timer.timerIntervalMs = 60000;
  timer.timerEnabled = false;

  // The drag bar comes first, followed by the corner labels that InBar places inside it.
  form.controls = {
      DragBar(3615),
      InBar(close),
      InBar(minimize),
      WhiteOnDarkBlue(Control("Label1", ControlKind::kLabel, 0, 240, 735, 285, "Title")),
      title,
      WhiteOnDarkBlue(Control("Label2", ControlKind::kLabel, 0, 600, 735, 285, "URL")),
      address,
      WhiteOnDarkBlue(Control("Label3", ControlKind::kLabel, 0, 960, 3615, 735,
                              "this sends the link to the chat every 60 seconds")),
      autoSend,
      stop,
      Control(form1::kCommand4, ControlKind::kCommandButton, 1680, 1680, 1935, 255, "Send link"),
      timer,
  };
  return form;
}

FormDesign Form2Design() {
  // Same left edge as the other windows but lower, at top 3855 instead of 1515.
  FormDesign form = Window(form2::kName, 1140, 3855, 3240, 1215);

  ControlDesign close = CornerLabel(form2::kLabel3, 3000, 0, 255, 255, "X");
  close.foreColor = kWhite;
  // Unlike Form1's corner labels, these get only a foreground colour and are transparent rather
  // than filled dark blue.
  close.transparent = true;
  close.font = Arial(8.25);
  ControlDesign minimize = CornerLabel(form2::kLabel2, 2760, -105, 135, 375, "-");
  minimize.foreColor = kWhite;
  minimize.transparent = true;
  minimize.font = Arial(18);

  form.controls = {
      DragBar(3255),
      InBar(close),
      InBar(minimize),
      WhiteOnDarkBlue(Control("Label1", ControlKind::kLabel, 240, 600, 975, 255, "Reason:")),
      Control(form2::kText1, ControlKind::kTextBox, 1080, 600, 1935, 285),
      Control(form2::kCommand1, ControlKind::kCommandButton, 0, 960, 615, 255, "Start"),
      Control(form2::kCommand2, ControlKind::kCommandButton, 2640, 960, 615, 255, "Stop"),
      Hidden(Control(form2::kText9, ControlKind::kTextBox, 0, 1440, 1095, 285, "1")),
      Hidden(Control(form2::kText10, ControlKind::kTextBox, 1080, 1440, 1215, 285, "0")),
      Hidden(Control(form2::kText11, ControlKind::kTextBox, 2280, 1440, 1335, 285)),
  };
  return form;
}

FormDesign Form3Design() {
  FormDesign form = Window(form3::kName, 1140, 1515, 3765, 3765);
  form.cursor = CursorShape::kMove;
  // Form3 has no drag bar, and its corner labels are not put in one; the move cursor is set on the
  // whole form instead.
  form.backgroundPicture = true;
  form.icon = true;

  ControlDesign close = CornerLabel(form3::kLabel3, 3360, 0, 375, 255, "X");
  close.alignment = TextAlignment::kCenter;
  close.transparent = true;
  close.font = Arial(9.75);
  ControlDesign minimize = CornerLabel(form3::kLabel2, 3000, -105, 255, 375, "-");
  minimize.transparent = true;
  minimize.font = Arial(18);
  ControlDesign options =
      WhiteOnDarkBlue(CornerLabel(form3::kLabel1, 120, 3360, 3495, 375, "Options"));
  options.alignment = TextAlignment::kCenter;
  options.font = Font{"MS Sans Serif", 12, true, true};

  form.controls = {
      close,
      minimize,
      options,
      Hidden(Control(form3::kText13, ControlKind::kTextBox, 0, 0, 0, 0, "Text1")),
      Hidden(Control(form3::kList1, ControlKind::kListBox, 0, 0, 0, 0)),
      Hidden(Control(form3::kList2, ControlKind::kListBox, 0, 0, 0, 0)),
  };
  return form;
}

FormDesign Form4Design() {
  FormDesign form;
  form.name = std::string(form4::kName);
  form.caption = std::string(form4::kName);
  // Not built by Window, so no place, size, colour or shared caption is set.
  form.borderless = false;
  const std::string file(form4::kFileMenu);
  // The same string is given as both of the menu's first two fields, and each item pairs a control
  // name with its shown caption.
  form.menus = {MenuDesign{
      file,
      file,
      {{std::string(form4::kIdlerItem), "Idler"}, {std::string(form4::kLinkItem), "Link sender"}}}};
  return form;
}

}  // namespace stormcrest::app
