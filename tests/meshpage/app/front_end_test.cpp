// The front end's reading of typed answers: what a pasted line names, and
// how a name that names nothing is shown.
#include "meshpage/app/front_end.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/text/encoding.h"
#include "tests/support/dialog_streams.h"
#include "tests/support/in_folder.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

// The forms in which a terminal pastes a dropped file, through the prompt.
// Names are UTF-8 escapes: this test's literals are code page 932 text.
TEST(FrontEnd, TypedLinesNameTheFileAPasteMeans) {
  testsupport::Scratch s;
  s.Write("My models/a.obj", "x");
  s.Write("\xE5\x86\x99.obj", "x");  // a Japanese name
  s.Write("both.obj ", "x");         // a name that ends in a blank ...
  s.Write("both.obj", "x");          // ... beside the one without it
  s.Write("it's.obj", "x");
  s.Write("q\"uote.obj", "x");
  testsupport::InFolder in(s.path());
  const std::string here = fs::current_path().string();
  const std::string a = here + "/My models/a.obj";
  const struct Case {
    std::string typed;  // the line, without its line end
    std::string path;   // the path taken
  } cases[] = {
      {"'" + a + "' ", a},                          // single quotes and the blank a paste leaves
      {"\"" + a + "\"", a},                         // double quotes
      {a + " ", a},                                 // a trailing blank
      {"\t" + a + "\r ", a},                        // blanks and a CR at the ends
      {here + "/My\\ models/a.obj", a},             // an escaped blank
      {"\"q\\\"uote.obj\"", here + "/q\"uote.obj"},   // an escaped quote in double quotes
      {"'it'\\''s.obj' ", here + "/it's.obj"},      // a quote ends and starts again
      {"file://" + here + "/My%20models/a.obj", a},
      {"file://localhost" + here + "/My%20models/a.obj ", a},
      {"FILE://" + here + "/%E5%86%99.obj", here + "/\xE5\x86\x99.obj"},  // UTF-8 percent bytes
      {"My models/a.obj", a},                       // relative to the current folder
      {"both.obj ", here + "/both.obj "},           // a name that exists as typed wins
      // Nothing named: the name the line meant, which the conversion then
      // says is not found.
      {"none.obj ", here + "/none.obj"},
      {"'/gone/My models/a.obj' ", "/gone/My models/a.obj"},
      {"/gone/My\\ models/a.obj", "/gone/My models/a.obj"},
      {"'none.obj '", here + "/none.obj "},
      // A line that names nothing of this machine: the line as typed.
      {"file://elsewhere" + here + "/My%20models/a.obj", here + "/file://elsewhere" + here + "/My%20models/a.obj"},
      {"file://" + here + "/My%20models/a.obj%00", here + "/file://" + here + "/My%20models/a.obj%00"},
  };
  std::string answers;
  for (const Case& c : cases) answers += c.typed + "\n";
  testsupport::DialogStreams dialog(answers);
  for (const Case& c : cases)
    EXPECT_EQ(TextToUtf8(OpenFileDlg(Text(), kModelDialogFilter, kModelDialogTitle)), c.path) << c.typed;
}

// A name that names nothing, or that code page 932 cannot hold, gets its
// line with the name as the user can see it: in double quotes when a blank
// stands at its end or a control character in it, which shows as an escape.
// A name that names nothing is not found, whatever code page 932 makes of it.
TEST(FrontEnd, NamesThatGiveNoOutputAreShownWhole) {
  testsupport::Scratch s;
  s.Write("back\\slash.obj", "x");
  s.Write("caf\xC3\xA9.obj", "x");
  testsupport::InFolder in(s.path());
  const std::string here = fs::current_path().string();
  testsupport::DialogStreams dialog(
      "'none.obj '\n\"\tnone.obj\"\nnone\x1B.obj\nnone.obj \ncaf\xC3\xA9.obj \nback\\slash.obj\n"
      "no\\ such\\ file.obj\nno_caf\xC3\xA9.obj\n");
  std::string program = fs::read_symlink("/proc/self/exe").string();
  char* argv[] = {program.data(), nullptr};
  testing::internal::CaptureStderr();
  EXPECT_EQ(MeshpageMain(1, argv), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string none = "meshpage: not found, nothing written: ";
  const std::string held = "meshpage: the name cannot be held in code page 932, nothing written: ";
  EXPECT_EQ(err, none + "\"" + here + "/none.obj \"\n" +        //
                     none + "\"" + here + "/\\tnone.obj\"\n" +   //
                     none + "\"" + here + "/none\\x1b.obj\"\n" + //
                     none + here + "/none.obj\n" +               //
                     held + here + "/caf\xC3\xA9.obj\n" +         //
                     // A backslash would read as a separator in code page 932 text.
                     held + here + "/back\\slash.obj\n" +        //
                     none + here + "/no such file.obj\n" +       //
                     none + here + "/no_caf\xC3\xA9.obj\n");
}

}  // namespace
