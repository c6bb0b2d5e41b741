/*
 * Checks how the dialog facility reads its arguments and shapes its answers, with no window
 * involved. parse_message_options turns message arguments into a message, title, kind and button
 * labels, mapping each named preset to its labels in a fixed order. message_answer maps a chosen
 * button index, or a dismissal, to the value sent back. parse_file_dialog_options reads open and
 * save settings, stripping a leading dot from extensions. open_answer returns null, one path or a
 * list depending on multiple. Every parse error names the offending key and the command.
 */
#include "facilities/dialog/dialog_options.h"

#include <gtest/gtest.h>

namespace oriel {
namespace {

TEST(MessageOptions, PresetsAndAnswers) {
  struct Case {
    Json buttons;
    std::vector<std::string> shown;
    Json dismissed;
  };
  // Presets list their labels in a fixed order, e.g. OkCancel shows Cancel then Ok and a dismissal
  // answers Cancel; a custom label list has no dismissal answer, so it yields null.
  const Case cases[] = {
      {Json(), {"Ok"}, "Ok"},
      {"Ok", {"Ok"}, "Ok"},
      {"OkCancel", {"Cancel", "Ok"}, "Cancel"},
      {"YesNo", {"No", "Yes"}, "No"},
      {"YesNoCancel", {"Cancel", "No", "Yes"}, "Cancel"},
      {Json{"Later", "Now"}, {"Later", "Now"}, Json()},
  };
  for (const Case& c : cases) {
    Json args = {{"message", "hi"}};
    // A null buttons entry stands for leaving the key out, which behaves like the Ok preset.
    if (!c.buttons.is_null()) args["buttons"] = c.buttons;
    auto options = parse_message_options("message", args);
    ASSERT_TRUE(options) << options.error();
    EXPECT_EQ(options->buttons, c.shown);
    EXPECT_EQ(message_answer(*options, std::nullopt), c.dismissed);
    // Choosing the last shown button answers that button's label, e.g. index 1 of OkCancel answers
    // Ok.
    EXPECT_EQ(message_answer(*options, c.shown.size() - 1), c.shown.back());
  }
}

TEST(MessageOptions, ReadsTitleAndKind) {
  auto options =
      parse_message_options("message", {{"message", "m"}, {"title", "t"}, {"kind", "warning"}});
  ASSERT_TRUE(options);
  EXPECT_EQ(options->message, "m");
  EXPECT_EQ(options->title, "t");
  // The kind string warning is read into MessageKind::kWarning.
  EXPECT_EQ(options->kind, MessageKind::kWarning);
}

TEST(MessageOptions, ArgumentErrorsNameTheArgument) {
  struct Case {
    Json args;
    const char* error;
  };
  // A custom button list must hold one to three non-empty strings, so four labels or an empty
  // label are refused, as is an unknown preset name such as Maybe.
  const Case cases[] = {
      {Json::object(),
       "invalid args `message` for command `message`: missing required key `message`"},
      {{{"message", 1}}, "invalid args `message` for command `message`: expected a string"},
      {{{"message", "m"}, {"kind", "fatal"}},
       "invalid args `kind` for command `message`: expected \"info\", \"warning\" or \"error\""},
      {{{"message", "m"}, {"buttons", "Maybe"}},
       "invalid args `buttons` for command `message`: expected \"Ok\", \"OkCancel\", \"YesNo\", "
       "\"YesNoCancel\" or a list of 1 to 3 labels"},
      {{{"message", "m"}, {"buttons", {"a", "b", "c", "d"}}},
       "invalid args `buttons` for command `message`: expected \"Ok\", \"OkCancel\", \"YesNo\", "
       "\"YesNoCancel\" or a list of 1 to 3 labels"},
      {{{"message", "m"}, {"buttons", {"a", ""}}},
       "invalid args `buttons` for command `message`: every button label must be a non-empty "
       "string"},
      {{{"message", "m"}, {"title", false}},
       "invalid args `title` for command `message`: expected a string"},
  };
  for (const Case& c : cases) {
    auto options = parse_message_options("message", c.args);
    ASSERT_FALSE(options) << c.args.dump();
    EXPECT_EQ(options.error(), c.error);
  }
}

TEST(FileDialogOptions, ReadsEveryOption) {
  auto options = parse_file_dialog_options(
      "open", {{"title", "Pick"},
               {"defaultPath", "/tmp"},
               {"filters", {{{"name", "Images"}, {"extensions", {"png", ".jpg"}}}}},
               {"multiple", true},
               {"directory", false}});
  ASSERT_TRUE(options) << options.error();
  EXPECT_EQ(options->title, "Pick");
  EXPECT_EQ(options->default_path, "/tmp");
  ASSERT_EQ(options->filters.size(), 1u);
  EXPECT_EQ(options->filters[0].name, "Images");
  // The extension .jpg comes back as jpg: a leading dot is dropped and png is kept as written.
  EXPECT_EQ(options->filters[0].extensions, (std::vector<std::string>{"png", "jpg"}));
  EXPECT_TRUE(options->multiple);
  EXPECT_FALSE(options->directory);
}

TEST(FileDialogOptions, ArgumentErrorsNameTheArgument) {
  struct Case {
    const char* command;
    Json args;
    const char* error;
  };
  // A filter with no extensions list fails the overall shape check, while a non-string extension
  // fails the separate per-extension check.
  const Case cases[] = {
      {"open",
       {{"multiple", "yes"}},
       "invalid args `multiple` for command `open`: expected a boolean"},
      {"open",
       {{"directory", 1}},
       "invalid args `directory` for command `open`: expected a boolean"},
      {"save",
       {{"defaultPath", 1}},
       "invalid args `defaultPath` for command `save`: expected a string"},
      {"save",
       {{"filters", "png"}},
       "invalid args `filters` for command `save`: expected a list of {name, extensions: [text]}"},
      {"save",
       {{"filters", {{{"name", "x"}}}}},
       "invalid args `filters` for command `save`: expected a list of {name, extensions: [text]}"},
      {"open",
       {{"filters", {{{"name", "x"}, {"extensions", {1}}}}}},
       "invalid args `filters` for command `open`: every extension must be a non-empty string"},
  };
  for (const Case& c : cases) {
    auto options = parse_file_dialog_options(c.command, c.args);
    ASSERT_FALSE(options) << c.args.dump();
    EXPECT_EQ(options.error(), c.error);
  }
}

TEST(FileDialogOptions, OpenAnswers) {
  // Both option sets start from their defaults; only multiple is turned on for the second.
  FileDialogOptions single, multiple;
  multiple.multiple = true;
  // A cancelled dialog answers null, a single-file dialog answers the bare path, and a
  // multiple-file dialog answers the whole list.
  EXPECT_TRUE(open_answer(single, std::nullopt).is_null());
  EXPECT_EQ(open_answer(single, std::vector<std::string>{"/a"}), "/a");
  EXPECT_EQ(open_answer(multiple, std::vector<std::string>{"/a", "/b"}), (Json{"/a", "/b"}));
}

TEST(DialogPageScript, ReplacesAlertAndConfirmHarmlessly) {
  // The page script must mention window.alert and call the dialog facility's message and confirm
  // commands; the text return false; must also be present.
  const std::string script = dialog_page_script();
  EXPECT_NE(script.find("window.alert"), std::string::npos);
  EXPECT_NE(script.find("plugin:dialog|message"), std::string::npos);
  EXPECT_NE(script.find("plugin:dialog|confirm"), std::string::npos);
  EXPECT_NE(script.find("return false;"), std::string::npos);
}

}  // namespace
}  // namespace oriel
