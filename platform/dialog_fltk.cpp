/*
 * Turns a DialogTemplate into an FLTK window on X11 and runs it until the handler ends it;
 * UseFltkDialogs installs this as the dialog runner. RunFltkDialog opens the display and has
 * FltkDialog::Build make one widget per control, placed in dialog units of the template's font. It
 * then calls OnInitDialog and loops in Fl::wait until EndDialog is called or the window stops
 * being shown. Widgets report back through FltkDialog: buttons through Pressed, closing as a
 * kIdCancel command, size changes through Size, Enter and the menu keys through DlgWindow::handle.
 * A main-window template also gets an FltkHost, installed as the UI host while the dialog runs.
 */
#include "platform/dialog_fltk.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "platform/dialog.h"
#include "platform/font_choice.h"
#include "platform/fs.h"
#include "platform/image_codecs.h"
#include "platform/window_canvas.h"

namespace plat {

namespace {

// ---- Display and fonts ----

bool OpenDisplay() {
  // A display that is already open is reused as it is, so the scheme and background are set only
  // on the call that opens it.
  if (fl_display) return true;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  fl_open_display(d);
  Fl::scheme("gtk+");
  Fl::background(0xF0, 0xF0, 0xF0);
  return true;
}

// The desktop's resolution for fonts ("Xft.dpi"), else 96.
int32_t FontDpi() {
  // A missing or non-numeric value gives 0 from atoi, and anything outside 48..480 falls back to
  // 96. For example "144" gives 144 and "1000" gives 96.
  const char* v = XGetDefault(fl_display, "Xft", "dpi");
  const int dpi = v ? std::atoi(v) : 0;
  return dpi >= 48 && dpi <= 480 ? dpi : 96;
}

// The font slot and pixel size shared by every label and text of one dialog.
struct DialogFont {
  Fl_Font font = FL_HELVETICA;
  int size = 12;
};

// One FLTK font number per face; FLTK keeps the name pointers.
DialogFont FontFor(const std::string& face, int32_t points) {
  // fonts maps a face to its FLTK slot, and names holds the strings handed to Fl::set_font. A
  // deque's push_back leaves earlier elements in place, so the pointers FLTK holds stay valid.
  static std::map<std::string, Fl_Font> fonts;
  static std::deque<std::string> names;
  DialogFont f;
  // The size is recomputed on every call, even for a cached face, from the points (9 when zero or
  // negative) and the current DPI.
  f.size = PointsToPixels(points > 0 ? points : 9, FontDpi());
  auto it = fonts.find(face);
  if (it != fonts.end()) {
    f.font = it->second;
    return f;
  }
  bool japanese = false;
  const std::string family = ChooseFontFamily(face, &japanese);
  // japanese reports whether the chosen family covers Japanese. When it does not, a note goes to
  // stderr and the family is still used.
  if (!japanese)
    std::fprintf(stderr, "No font for Japanese text was found (fonts-ipafont-gothic has one); using %s\n",
                 family.c_str());
  names.push_back(" " + family);  // the blank asks for the regular style
  // Slots are given out in order because fonts.size() counts the faces already assigned: the first
  // new face gets FL_FREE_FONT, the second FL_FREE_FONT + 1.
  f.font = static_cast<Fl_Font>(FL_FREE_FONT + static_cast<int>(fonts.size()));
  Fl::set_font(f.font, names.back().c_str());
  fonts[face] = f.font;
  return f;
}

// ---- Pictures ----

// RGBA bytes of a picture, for FLTK's images.
std::vector<uchar> RgbaBytes(const Picture& p) {
  // Each pixel is read as 0xAARRGGBB and written as R, G, B, A bytes. For example 0x80FF0000 gives
  // FF 00 00 80, which matches the depth 4 given to Fl_RGB_Image.
  std::vector<uchar> out;
  out.reserve(p.pixels.size() * 4);
  for (uint32_t v : p.pixels) {
    out.push_back(static_cast<uchar>(v >> 16));
    out.push_back(static_cast<uchar>(v >> 8));
    out.push_back(static_cast<uchar>(v));
    out.push_back(static_cast<uchar>(v >> 24));
  }
  return out;
}

// The product is taken in size_t, and it must equal the pixel count exactly.
bool ValidPicture(const Picture& p) {
  return p.width > 0 && p.height > 0 &&
         p.pixels.size() == static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
}

// ---- Widgets ----

class FltkDialog;

// The top-level window of one dialog. It passes real size changes, its first paint, file drops and
// unused keys and clicks to its FltkDialog.
class DlgWindow : public Fl_Double_Window {
 public:
  DlgWindow(int w, int h, FltkDialog* owner) : Fl_Double_Window(w, h), owner_(owner) {}
  int handle(int event) override;
  void resize(int x, int y, int w, int h) override;
  void draw() override;

 private:
  FltkDialog* owner_;
  // Set on a drop release, so that the FL_PASTE FLTK sends next is read as the dropped text
  // instead of an ordinary paste.
  bool drop_pending_ = false;
};

// The edit box leaves drops to the window.
class DlgEdit : public Fl_Input {
 public:
  using Fl_Input::Fl_Input;
  // Declining every drag event lets the drop fall through to DlgWindow::handle, which decides
  // whether the dialog takes files.
  int handle(int event) override {
    switch (event) {
      case FL_DND_ENTER:
      case FL_DND_DRAG:
      case FL_DND_LEAVE:
      case FL_DND_RELEASE:
        return 0;
      default:
        return Fl_Input::handle(event);
    }
  }
};

// A list that scrolls sideways over the extent it is given.
class DlgList : public Fl_Hold_Browser {
 public:
  using Fl_Hold_Browser::Fl_Hold_Browser;
  // FLTK's browser sizes its horizontal scroll range from full_width. The range is therefore
  // whatever ListSetHorizontalExtent last set, and 0 until it is called.
  int full_width() const override { return extent; }
  int32_t extent = 0;
};

class DlgStatic : public Fl_Box {
 public:
  using Fl_Box::Fl_Box;
  // With SHORTCUT_LABEL, FLTK draws the character after '&' underlined instead of showing the '&'.
  void UnderlinePrefix() { set_flag(SHORTCUT_LABEL); }
};

// Catches a paste of the clipboard.
class PasteCatcher : public Fl_Widget {
 public:
  // A 1×1 widget that draws nothing and serves only as the target of Fl::paste.
  PasteCatcher() : Fl_Widget(0, 0, 1, 1) {}
  void draw() override {}
  // Only FL_PASTE is taken. The text is copied with its reported length, and got tells the wait
  // loop in ReadClipboardText that the answer has arrived.
  int handle(int event) override {
    if (event != FL_PASTE) return 0;
    text.assign(Fl::event_text() ? Fl::event_text() : "", static_cast<size_t>(Fl::event_length()));
    got = true;
    return 1;
  }
  std::string text;
  bool got = false;
};

// ---- The UI host of the main window ----

class FltkHost : public UiHost {
 public:
  // The UI host backed by the main dialog's window and font.
  explicit FltkHost(Fl_Window* window, Fl_Font font, int size) : window_(window), font_(font), size_(size) {}

  int MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
    fl_message_title(caption.c_str());
    fl_message_font(font_, size_);
    // The icon sits in bits 4–7 of type and the buttons in bits 0–3. Any icon other than error,
    // question or warning shows "i".
    switch (type & 0xF0) {
      case kMbIconError: fl_message_icon()->label("X"); break;
      case kMbIconQuestion: fl_message_icon()->label("?"); break;
      case kMbIconWarning: fl_message_icon()->label("!"); break;
      default: fl_message_icon()->label("i"); break;
    }
    // fl_choice returns the index of the pressed button, with Cancel or No as button 0. Closing
    // the box also gives 0, which maps to the negative answer. In the three-button case, 1 is Yes,
    // 2 is No and anything else is Cancel.
    switch (type & 0xF) {
      case kMbOkCancel:
        return fl_choice("%s", fl_cancel, fl_ok, nullptr, text.c_str()) == 1 ? kIdOk : kIdCancel;
      case kMbYesNo:
        return fl_choice("%s", fl_no, fl_yes, nullptr, text.c_str()) == 1 ? kIdYes : kIdNo;
      case kMbYesNoCancel:
        switch (fl_choice("%s", fl_cancel, fl_yes, fl_no, text.c_str())) {
          case 1: return kIdYes;
          case 2: return kIdNo;
          default: return kIdCancel;
        }
      default:
        fl_message("%s", text.c_str());
        return kIdOk;
    }
  }
  void Beep(unsigned type) override {
    // Warning has no case of its own and falls to the default beep, like no icon.
    switch (type & 0xF0) {
      case kMbIconError: fl_beep(FL_BEEP_ERROR); break;
      case kMbIconQuestion: fl_beep(FL_BEEP_QUESTION); break;
      case kMbIconInformation: fl_beep(FL_BEEP_MESSAGE); break;
      default: fl_beep(FL_BEEP_DEFAULT); break;
    }
  }
  bool HasMainWindow() override { return true; }
  std::string GetTitle() override { return window_->label() ? window_->label() : ""; }
  void SetTitle(const std::string& title) override {
    // The title serves as status text. flush shows it at once instead of waiting for the event
    // loop.
    window_->copy_label(title.c_str());
    Fl::flush();
  }
  void Pump() override { Fl::flush(); }
  // Only kMainWindow is known, and only while it is shown. Other ids give an empty rect, a null
  // canvas and no redraw.
  bool IsWindow(WindowId window) override { return window == kMainWindow && window_->shown(); }
  Rect GetClientRect(WindowId window) override {
    return IsWindow(window) ? Rect{0, 0, window_->w(), window_->h()} : Rect();
  }
  std::unique_ptr<Canvas> OpenCanvas(WindowId window) override {
    if (!IsWindow(window)) return nullptr;
    return MakeWindowCanvas(window_, font_, size_);
  }
  void Invalidate(WindowId window, bool) override {
    if (IsWindow(window)) window_->redraw();
  }
  bool SetClipboardText(const std::string& text) override {
    // Destination 1 is the clipboard rather than the primary selection. Success is reported
    // without a check.
    Fl::copy(text.data(), static_cast<int>(text.size()), 1);
    return true;
  }
  bool SetClipboardBitmap(int32_t width, int32_t height, const std::vector<uint32_t>& pixels) override {
    // The same size rule as ValidPicture. The alpha byte is then dropped, because copy_image takes
    // 3-byte RGB.
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
      return false;
    std::vector<uchar> rgb;
    rgb.reserve(pixels.size() * 3);
    for (uint32_t v : pixels) {
      rgb.push_back(static_cast<uchar>(v >> 16));
      rgb.push_back(static_cast<uchar>(v >> 8));
      rgb.push_back(static_cast<uchar>(v));
    }
    Fl::copy_image(rgb.data(), width, height, 1);
    return true;
  }

 private:
  Fl_Window* window_;
  Fl_Font font_;
  int size_;
};

// ---- The dialog ----

int RunFltkDialog(const DialogTemplate& dialog, DialogHandler& handler, FltkDialog* owner);

// One system-menu entry. An id of 0 marks a divider (see PopupSystemMenu).
struct MenuEntry {
  unsigned id;
  std::string text;
};

// One running dialog and the bridge between its widgets and its DialogHandler. controls_ maps
// template ids to widgets that the window owns. EndDialog only sets ended_ and result_, which
// RunFltkDialog polls. initialised_ holds back OnSize until OnInitDialog has returned.
class FltkDialog : public DialogWindow {
 public:
  FltkDialog(const DialogTemplate& dialog, DialogHandler& handler, FltkDialog* owner)
      : dialog_(dialog), handler_(handler), owner_(owner) {}
  ~FltkDialog() override {
    // The window is hidden before the unique_ptr deletes it and its child widgets.
    if (window_) window_->hide();
  }

  void Build();
  void Show();
  bool Ended() const { return ended_; }
  int Result() const { return result_; }
  bool Initialised() const { return initialised_; }
  void SetInitialised() { initialised_ = true; }
  DlgWindow* Window() { return window_.get(); }
  UiHost* Host() { return host_.get(); }
  // Set by DlgWindow::draw after a paint; RunFltkDialog waits for it before running the dialog
  // hook.
  bool drawn = false;

  // From the widgets.
  void Command(int id) { handler_.OnCommand(*this, id); }
  // Finds the control id by scanning controls_. A widget with no entry sends no command.
  void Pressed(Fl_Widget* button) {
    for (const auto& [id, widget] : controls_)
      if (widget == button) return Command(id);
  }
  void Size() {
    if (initialised_) handler_.OnSize(*this);
  }
  void Enter();
  void PopupSystemMenu(int x, int y);
  bool AcceptsFiles() const { return dialog_.acceptFiles; }

  // ---- DialogWindow ----
  bool HasControl(int id) override { return controls_.count(id) != 0; }
  Rect GetClientRect() override { return Rect{0, 0, window_->w(), window_->h()}; }
  // Returns edges, not a size: a 20×10 widget at (5,7) gives {5,7,25,17}.
  Rect GetControlRect(int id) override {
    Fl_Widget* w = Find(id);
    return w ? Rect{w->x(), w->y(), w->x() + w->w(), w->y() + w->h()} : Rect();
  }
  void MoveControl(int id, const Rect& r) override {
    if (Fl_Widget* w = Find(id)) {
      // A negative width or height becomes 0. The window redraws so the old position is cleared.
      w->resize(r.left, r.top, r.Width() > 0 ? r.Width() : 0, r.Height() > 0 ? r.Height() : 0);
      window_->redraw();
    }
  }
  void SetControlText(int id, const std::string& text) override {
    Fl_Widget* w = Find(id);
    if (!w) return;
    // Edit boxes hold their text as the input value, taken with its full length. Other widgets get
    // a copied label.
    if (Fl_Input* in = dynamic_cast<Fl_Input*>(w))
      in->value(text.data(), static_cast<int>(text.size()));
    else
      w->copy_label(text.c_str());
    w->redraw();
  }
  std::string GetControlText(int id) override {
    Fl_Widget* w = Find(id);
    if (!w) return std::string();
    if (Fl_Input* in = dynamic_cast<Fl_Input*>(w)) return std::string(in->value(), static_cast<size_t>(in->size()));
    return w->label() ? w->label() : "";
  }
  void ListReset(int id) override {
    if (DlgList* l = List(id)) l->clear();
  }
  int ListAdd(int id, const std::string& line) override {
    DlgList* l = List(id);
    if (!l) return -1;
    l->add(line.c_str());
    // FLTK numbers lines from 1, so size() - 1 is the zero-based index of the line just added.
    return l->size() - 1;
  }
  int ListCount(int id) override {
    DlgList* l = List(id);
    return l ? l->size() : 0;
  }
  std::string ListText(int id, int index) override {
    DlgList* l = List(id);
    // Indices here are zero-based and FLTK's are one-based, hence index + 1. An index out of range
    // gives an empty string.
    if (!l || index < 0 || index >= l->size()) return std::string();
    const char* t = l->text(index + 1);
    return t ? t : "";
  }
  void ListSetHorizontalExtent(int id, int32_t pixels) override {
    if (DlgList* l = List(id)) {
      l->extent = pixels;
      l->redraw();
    }
  }
  int32_t ListHorizontalExtent(int id) override {
    DlgList* l = List(id);
    return l ? l->extent : 0;
  }
  void SetRedraw(int id, bool on) override {
    // Switching redraw off does nothing; switching it on asks for a repaint.
    if (Fl_Widget* w = Find(id); w && on) w->redraw();
  }
  int32_t TextWidth(int id, const std::string& text) override {
    // Measures in the dialog font whatever the id, rounded to the nearest pixel.
    fl_font(font_.font, font_.size);
    return static_cast<int32_t>(fl_width(text.c_str(), static_cast<int>(text.size())) + 0.5);
  }
  int32_t SystemMetric(int index) override {
    switch (index) {
      case kSmCxVScroll: return Fl::scrollbar_size();
      case kSmCxIcon:
      case kSmCyIcon: return 32;
      case kSmCxEdge: return Fl::box_dx(FL_DOWN_BOX);
      default: return 0;
    }
  }
  void SetIcon(const Picture& icon, bool big) override;
  bool HasSystemMenu() override { return true; }
  // Entries only collect here; the menu is rebuilt each time it pops up.
  void AppendSystemMenu(unsigned id, const std::string& text) override { menu_.push_back({id, text}); }
  void SetWaitCursor(bool on) override {
    window_->cursor(on ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT);
    Fl::flush();
  }
  void EndDialog(int result) override {
    // Only sets flags: RunFltkDialog's loop sees ended_ after the current event returns, then
    // hides the window.
    ended_ = true;
    result_ = result;
  }
  int RunModal(const DialogTemplate& dialog, DialogHandler& handler) override {
    // The nested dialog gets this one as its owner, which makes it modal and centres it over this
    // window.
    return RunFltkDialog(dialog, handler, this);
  }
  void Drop(const std::string& dropped) override {
    if (dialog_.acceptFiles) handler_.OnDropFiles(*this, dropped);
  }
  void Click(int id) override {
    // Only enabled buttons are pressed. do_callback goes through ButtonCallback, the same path as
    // a real click.
    if (Fl_Button* b = dynamic_cast<Fl_Button*>(Find(id)); b && b->active()) b->do_callback();
  }
  void ChooseSystemMenu(unsigned id) override { handler_.OnSysCommand(*this, id); }
  bool SaveScreenshot(const std::string& path) override;
  std::string ReadClipboardText() override;

  // ---- WindowPos ----
  bool HasHandle() const override { return window_ && window_->shown(); }
  // A window that is shown but not visible counts as minimised.
  bool IsIconic() const override { return HasHandle() && !window_->visible(); }
  WinRect GetWindowRect() const override {
    // Subtracts the side border and the top border from the client origin. With a client at
    // (100,130), 5-pixel sides and a 30-pixel top, the outer left is 95 and the outer top is 100.
    const int bx = BorderWidth(), top = TopBorder();
    return WinRect{window_->x() - bx, window_->y() - top, window_->x() - bx + window_->decorated_w(),
                   window_->y() - top + window_->decorated_h()};
  }
  WindowPlacement GetPlacement() const override {
    WindowPlacement p;
    p.showCmd = IsIconic() ? kSwShowMinimized : kSwShowNormal;
    p.normalPosition = GetWindowRect();
    return p;
  }
  void SetPlacement(const WindowPlacement& placement) override {
    MoveWindow(placement.normalPosition, true);
    if (placement.showCmd == kSwShowMinimized)
      window_->iconize();
    else if (HasHandle())
      window_->show();
  }
  void MoveWindow(const WinRect& rect, bool repaint) override {
    const int bx = BorderWidth(), top = TopBorder();
    // The inverse of GetWindowRect; the bottom border is taken to equal the sides. A 400×300 outer
    // rect with bx 5 and top 30 gives a 390×265 client at left+5, top+30.
    window_->resize(rect.left + bx, rect.top + top, rect.Width() - 2 * bx, rect.Height() - top - bx);
    if (repaint) window_->redraw();
  }
  std::string ClassName() const override { return dialog_.className; }
  WinRect WorkArea() const override {
    int x, y, w, h;
    // The work area of the screen that holds the window's top-left corner.
    Fl::screen_work_area(x, y, w, h, window_->x(), window_->y());
    return WinRect{x, y, x + w, y + h};
  }
  int32_t BorderWidth() const override {
    // Half the extra decorated width. It is 0 until the window is shown.
    return HasHandle() ? (window_->decorated_w() - window_->w()) / 2 : 0;
  }
  int32_t BorderHeight() const override { return BorderWidth(); }

 private:
  Fl_Widget* Find(int id) {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
  }
  DlgList* List(int id) { return dynamic_cast<DlgList*>(Find(id)); }
  int32_t TopBorder() const {
    // The extra decorated height minus a bottom border equal to the side border, which leaves the
    // title bar and the top frame.
    return HasHandle() ? window_->decorated_h() - window_->h() - BorderWidth() : 0;
  }
  Fl_Widget* MakeControl(const DialogControl& c, const Rect& r);

  const DialogTemplate& dialog_;
  DialogHandler& handler_;
  FltkDialog* owner_;
  std::unique_ptr<DlgWindow> window_;
  std::unique_ptr<FltkHost> host_;
  DialogFont font_;
  std::map<int, Fl_Widget*> controls_;
  std::vector<int> buttons_;  // push buttons, for Enter
  int default_id_ = kIdOk;
  std::vector<MenuEntry> menu_;
  std::deque<std::vector<uchar>> pixels_;  // what FLTK's images point at
  std::vector<std::unique_ptr<Fl_RGB_Image>> images_;
  Picture icon_big_, icon_small_;
  bool ended_ = false;
  // This stays kIdCancel when the loop ends because the window was hidden without EndDialog.
  int result_ = kIdCancel;
  bool initialised_ = false;
};

void DlgWindow::resize(int x, int y, int w, int h) {
  // Compared before the base resize updates w() and h(), so a plain move never reaches OnSize.
  const bool sized = w != this->w() || h != this->h();
  Fl_Double_Window::resize(x, y, w, h);
  if (sized) owner_->Size();
}

void DlgWindow::draw() {
  Fl_Double_Window::draw();
  owner_->drawn = true;
}

// Returning 1 to the drag events tells FLTK the window accepts a drop. After the release, FLTK
// delivers the dropped data as FL_PASTE, which drop_pending_ routes to Drop.
int DlgWindow::handle(int event) {
  switch (event) {
    case FL_DND_ENTER:
    case FL_DND_DRAG:
    case FL_DND_LEAVE:
      return owner_->AcceptsFiles() ? 1 : Fl_Double_Window::handle(event);
    case FL_DND_RELEASE:
      if (!owner_->AcceptsFiles()) return Fl_Double_Window::handle(event);
      drop_pending_ = true;
      return 1;
    case FL_PASTE:
      if (drop_pending_) {
        drop_pending_ = false;
        const std::string text(Fl::event_text() ? Fl::event_text() : "", static_cast<size_t>(Fl::event_length()));
        owner_->Drop(text);
        return 1;
      }
      return Fl_Double_Window::handle(event);
    default:
      break;
  }
  // Widgets see each event first. Only unused events reach the Enter, right-click and menu-key
  // handling below.
  const int used = Fl_Double_Window::handle(event);
  if (used) return used;
  if (event == FL_SHORTCUT && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
    owner_->Enter();
    return 1;
  }
  if (event == FL_PUSH && Fl::event_button() == FL_RIGHT_MOUSE) {
    owner_->PopupSystemMenu(Fl::event_x(), Fl::event_y());
    return 1;
  }
  if (event == FL_SHORTCUT && (Fl::event_key() == FL_Menu || (Fl::event_key() == FL_F + 10 && Fl::event_shift()))) {
    // The menu key and Shift+F10 open the menu at the window's top-left corner.
    owner_->PopupSystemMenu(0, 0);
    return 1;
  }
  return 0;
}

// The font and frame of a control that shows text of its own.
template <class Widget>
void TextLook(Widget* w, const DialogFont& font, unsigned style) {
  // kCtlBorder gives a sunken frame; without it the box is flat.
  w->textfont(font.font);
  w->textsize(font.size);
  w->box((style & kCtlBorder) ? FL_DOWN_BOX : FL_FLAT_BOX);
}

void ButtonCallback(Fl_Widget* w, void* data) {
  static_cast<FltkDialog*>(data)->Pressed(w);
}

// Closing the window, by the close button or Escape, does not hide it. The handler gets kIdCancel
// and decides whether to end the dialog.
void WindowCallback(Fl_Widget*, void* data) { static_cast<FltkDialog*>(data)->Command(kIdCancel); }

// New widgets become children of window_ because Build has made it the current group. Every push
// button joins buttons_, and a default button also becomes the Enter target.
Fl_Widget* FltkDialog::MakeControl(const DialogControl& c, const Rect& r) {
  const int x = r.left, y = r.top, w = r.Width(), h = r.Height();
  Fl_Widget* widget = nullptr;
  switch (c.kind) {
    case ControlKind::kPushButton:
    case ControlKind::kDefaultButton: {
      auto* b = new Fl_Button(x, y, w, h);
      b->copy_label(c.text.c_str());
      b->labelfont(font_.font);
      b->labelsize(font_.size);
      b->callback(ButtonCallback, this);
      if (c.kind == ControlKind::kDefaultButton) default_id_ = c.id;
      buttons_.push_back(c.id);
      widget = b;
      break;
    }
    case ControlKind::kEdit: {
      auto* e = new DlgEdit(x, y, w, h);
      e->value(c.text.c_str());
      TextLook(e, font_, c.style);
      if (c.style & kCtlReadOnly) {
        e->readonly(1);
        e->color(FL_BACKGROUND_COLOR);
      }
      widget = e;
      break;
    }
    case ControlKind::kListBox: {
      auto* l = new DlgList(x, y, w, h);
      // format_char(0) turns off FLTK's '@' formatting codes at the start of lines.
      l->format_char(0);  // lines are file names, never formatting
      TextLook(l, font_, c.style);
      uchar bars = 0;
      if (c.style & kCtlHScroll) bars |= Fl_Browser_::HORIZONTAL;
      if (c.style & kCtlVScroll) bars |= Fl_Browser_::VERTICAL;
      l->has_scrollbar(bars);
      widget = l;
      break;
    }
    case ControlKind::kStatic: {
      auto* s = new DlgStatic(x, y, w, h);
      s->copy_label(c.text.c_str());
      s->labelfont(font_.font);
      s->labelsize(font_.size);
      // Text is clipped at the top, left-aligned unless kCtlCentre is set.
      s->align(FL_ALIGN_INSIDE | FL_ALIGN_TOP | FL_ALIGN_CLIP | ((c.style & kCtlCentre) ? 0 : FL_ALIGN_LEFT));
      if (!(c.style & kCtlNoPrefix)) s->UnderlinePrefix();
      widget = s;
      break;
    }
    case ControlKind::kIcon: {
      // A valid picture sizes the box to itself and ignores the template size. Fl_RGB_Image only
      // points at its bytes, so they are kept in pixels_.
      const bool valid = ValidPicture(c.picture);
      auto* b = new Fl_Box(x, y, valid ? c.picture.width : w, valid ? c.picture.height : h);
      if (valid) {
        pixels_.push_back(RgbaBytes(c.picture));
        images_.push_back(std::make_unique<Fl_RGB_Image>(pixels_.back().data(), c.picture.width, c.picture.height, 4));
        b->image(images_.back().get());
      }
      b->box(FL_NO_BOX);
      widget = b;
      break;
    }
  }
  // Only tab stops take keyboard focus. Controls without kCtlVisible start hidden.
  widget->visible_focus((c.style & kCtlTabStop) ? 1 : 0);
  if (!(c.style & kCtlVisible)) widget->hide();
  return widget;
}

void FltkDialog::Build() {
  // Dialog units come from the font: baseX from the width of the 52 letters passed through
  // DialogBaseX, and baseY from the line height. Build must run before any method that touches
  // window_.
  font_ = FontFor(dialog_.fontFace, dialog_.pointSize);
  fl_font(font_.font, font_.size);
  const int32_t baseX = DialogBaseX(
      static_cast<int32_t>(fl_width("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") + 0.5));
  const int32_t baseY = fl_height();
  const Rect client = DialogUnitsToPixels(0, 0, dialog_.cx, dialog_.cy, baseX, baseY);

  // The window's constructor makes itself the current group. end() and restoring the previous
  // group keep later widgets from being added to it.
  Fl_Group* previous = Fl_Group::current();
  window_ = std::make_unique<DlgWindow>(client.Width(), client.Height(), this);
  window_->copy_label(dialog_.caption.c_str());
  window_->labelfont(font_.font);
  for (const DialogControl& c : dialog_.controls) {
    const Rect r = DialogUnitsToPixels(c.x, c.y, c.cx, c.cy, baseX, baseY);
    controls_[c.id] = MakeControl(c, r);
  }
  window_->end();
  Fl_Group::current(previous);
  // Without a resizable widget FLTK never scales the children; OnSize moves them instead.
  window_->resizable(nullptr);  // the handler places the controls
  // A sizable dialog has a 40×20 minimum and no maximum. Otherwise the minimum and maximum both
  // equal the template size.
  if (dialog_.sizable)
    window_->size_range(40, 20, 0, 0);
  else
    window_->size_range(client.Width(), client.Height(), client.Width(), client.Height());
  window_->callback(WindowCallback, this);
  if (owner_) {
    window_->set_modal();
    Fl_Window* o = owner_->Window();
    // Centred over the owner: an owner 600 wide at x 100 and a dialog 200 wide give x 300.
    window_->position(o->x() + (o->w() - window_->w()) / 2, o->y() + (o->h() - window_->h()) / 2);
  }
  if (dialog_.mainWindow) host_ = std::make_unique<FltkHost>(window_.get(), font_.font, font_.size);
}

void FltkDialog::Show() { window_->show(); }

void FltkDialog::Enter() {
  // A focused, visible push button is clicked. Otherwise the default id, which is kIdOk unless the
  // template names a default button, is sent as a command.
  Fl_Widget* focus = Fl::focus();
  for (int id : buttons_)
    if (Find(id) == focus && focus->visible()) {
      Click(id);
      return;
    }
  Command(default_id_);
}

void FltkDialog::PopupSystemMenu(int x, int y) {
  std::vector<Fl_Menu_Item> items;
  for (const MenuEntry& e : menu_) {
    // A divider sets FL_MENU_DIVIDER on the item before it; a divider with nothing before it is
    // dropped. Item texts point into menu_ and stay valid during the popup.
    if (e.id == 0) {
      if (!items.empty()) items.back().flags |= FL_MENU_DIVIDER;
      continue;
    }
    Fl_Menu_Item item{};
    item.text = e.text.c_str();
    item.user_data_ = reinterpret_cast<void*>(static_cast<uintptr_t>(e.id));
    item.labelfont_ = font_.font;
    item.labelsize_ = font_.size;
    items.push_back(item);
  }
  if (items.empty()) return;
  // The zeroed item ends the array for popup.
  items.push_back(Fl_Menu_Item{});
  const Fl_Menu_Item* chosen = items.front().popup(x, y);
  // chosen is null when the menu is dismissed. The entry's id travels in user_data_.
  if (chosen && chosen->text)
    ChooseSystemMenu(static_cast<unsigned>(reinterpret_cast<uintptr_t>(chosen->user_data_)));
}

void FltkDialog::SetIcon(const Picture& icon, bool big) {
  // Both pictures are rebuilt on each call, big first, then small. All byte buffers are made
  // before any image points into them, and both loops skip the same invalid pictures, so n indexes
  // bytes correctly.
  if (!ValidPicture(icon)) return;
  (big ? icon_big_ : icon_small_) = icon;
  std::vector<std::unique_ptr<Fl_RGB_Image>> own;
  std::vector<std::vector<uchar>> bytes;
  const Fl_RGB_Image* list[2];
  int n = 0;
  for (const Picture* p : {&icon_big_, &icon_small_}) {
    if (!ValidPicture(*p)) continue;
    bytes.push_back(RgbaBytes(*p));
  }
  for (const Picture* p : {&icon_big_, &icon_small_}) {
    if (!ValidPicture(*p)) continue;
    own.push_back(std::make_unique<Fl_RGB_Image>(bytes[static_cast<size_t>(n)].data(), p->width, p->height, 4));
    list[n] = own.back().get();
    ++n;
  }
  window_->icons(list, n);  // copied
}

bool FltkDialog::SaveScreenshot(const std::string& path) {
  // flush and XSync make pending drawing reach the server before the pixels are read back. Pixels
  // become opaque 0xFFRRGGBB and are encoded as PNG. Any failure, including fclose, gives false.
  Fl::flush();
  XSync(fl_display, False);
  window_->make_current();
  const int w = window_->w(), h = window_->h();
  std::vector<uchar> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  if (!fl_read_image(rgb.data(), 0, 0, w, h)) return false;
  CodecPicture picture;
  picture.width = static_cast<uint32_t>(w);
  picture.height = static_cast<uint32_t>(h);
  picture.bitCount = 24;
  picture.pixels.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    picture.pixels.push_back(0xFF000000u | (uint32_t(rgb[i]) << 16) | (uint32_t(rgb[i + 1]) << 8) | rgb[i + 2]);
  std::vector<uint8_t> png;
  std::string why;
  if (EncodePicture(picture, false, "png", png, why) != CodecStatus::kOk) return false;
  std::FILE* f = OpenFile(path, "wb");
  if (!f) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  return std::fclose(f) == 0 && written;
}

std::string FltkDialog::ReadClipboardText() {
  // FLTK keeps the receiver of a paste until the answer comes, which may be
  // after the wait: the catcher lives as long as the program.
  static PasteCatcher* catcher = [] {
    Fl_Group* previous = Fl_Group::current();
    Fl_Group::current(nullptr);
    auto* c = new PasteCatcher();
    Fl_Group::current(previous);
    return c;
  }();
  catcher->text.clear();
  catcher->got = false;
  Fl::paste(*catcher, 1);
  // Waits up to 100 × 0.02 s, about 2 s. With no answer by then, the result is an empty string.
  for (int i = 0; i < 100 && !catcher->got; ++i) Fl::wait(0.02);
  return catcher->got ? catcher->text : std::string();
}

// ---- Running ----

int RunFltkDialog(const DialogTemplate& dialog, DialogHandler& handler, FltkDialog* owner) {
  // -1 when no X display can be opened.
  if (!OpenDisplay()) return -1;
  FltkDialog d(dialog, handler, owner);
  d.Build();
  UiHost* previousHost = nullptr;
  const bool hosting = d.Host() != nullptr;
  // Any earlier host is kept and put back when the dialog ends.
  if (hosting) previousHost = SetUiHost(d.Host());
  handler.OnInitDialog(d);
  // Set only after OnInitDialog, so resizes made during it do not call OnSize. If it calls
  // EndDialog, the window is never shown.
  d.SetInitialised();
  if (!d.Ended()) {
    d.Show();
    if (const DialogHook& hook = GetDialogHook()) {
      // On the screen and drawn first, as a user would see it.
      for (int i = 0; i < 250 && !(d.Window()->visible() && d.drawn); ++i) Fl::wait(0.02);
      for (int i = 0; i < 5; ++i) Fl::wait(0.02);
      hook(d, dialog);
    }
    while (!d.Ended() && d.Window()->shown()) Fl::wait();
  }
  // Hidden even when already closed, before the host is restored and the result returned.
  d.Window()->hide();
  if (hosting) SetUiHost(previousHost);
  return d.Result();
}

int RunTopDialog(const DialogTemplate& dialog, DialogHandler& handler) {
  // A top-level dialog has no owner, so it is neither modal nor centred.
  return RunFltkDialog(dialog, handler, nullptr);
}

}  // namespace

// Every later RunDialog goes through RunTopDialog.
void UseFltkDialogs() { SetDialogRunner(&RunTopDialog); }

}  // namespace plat
