// Every text of the program is GBK at run time. The expected bytes are written out here, independently of the
// .inc files, so that a changed character in a text fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string_view>

#include "app/app_texts.h"
#include "runtime/runtime_texts.h"
#include "support/support_texts.h"

namespace deskflip::runtime {
namespace {

struct PinnedText {
  const char* name;
  const char* actual;
  std::string_view gbk;
};

using namespace std::string_view_literals;

// Hex escapes end at the next character that is not a hex digit, so the literals are split before such digits.
constexpr PinnedText kPinnedTexts[] = {
    {"kTimerName", app::texts::kTimerName,
     "\xCA\xB1\xD6\xD3"
     "1"sv},
    {"kStopButtonName", app::texts::kStopButtonName,
     "\xB0\xB4\xC5\xA5"
     "2"sv},
    {"kStartButtonName", app::texts::kStartButtonName,
     "\xB0\xB4\xC5\xA5"
     "1"sv},
    {"kEditBoxName", app::texts::kEditBoxName,
     "\xB1\xE0\xBC\xAD\xBF\xF2"
     "1"sv},
    {"kLabelName", app::texts::kLabelName,
     "\xB1\xEA\xC7\xA9"
     "1"sv},
    {"kStopButtonText", app::texts::kStopButtonText, "\xC3\xFE\xD3\xE3\xA3\xBA\xCD\xA3\xD6\xB9"sv},
    {"kStartButtonText", app::texts::kStartButtonText, "\xC3\xFE\xD3\xE3\xA3\xBA\xC6\xF4\xB6\xAF"sv},
    {"kLabelText", app::texts::kLabelText,
     "\xB5\xF7\xD5\xFB\xCE\xAA\xD7\xEE\xBA\xF3\xD2\xBB\xB8\xF6\xD7\xC0\xC3\xE6"sv},
    // 39 bytes; its three question marks are plain ASCII.
    {"kTrayTip", app::texts::kTrayTip,
     "\xC3\xFE\xD3\xE3\xD6\xD0\xA1\xA3\xA1\xA3\xA1\xA3\xCA\xB2\xC3\xB4\xA3\xBF\xB1\xBB\xB7\xA2\xCF\xD6\xC1\xCB"
     "(?\xA3\xE0?\xA7\xA5?\xA1\xE4)!!"sv},
    {"kMissingFunctionFormat", texts::kMissingFunctionFormat,
     "\xCE\xDE\xB7\xA8\xD5\xD2\xB5\xBD\xD6\xB8\xB6\xA8"
     "DLL\xBF\xE2\xCE\xC4\xBC\xFE\xA1\xB0%s\xA1\xB1"
     "\xD6\xD0\xB5\xC4\xCA\xE4\xB3\xF6\xC3\xFC\xC1\xEE\xA1\xB0%s\xA1\xB1"sv},
    {"kAllocationFailedFormat", texts::kAllocationFailedFormat,
     "\xB7\xD6\xC5\xE4 %d \xD7\xD6\xBD\xDA\xC4\xDA\xB4\xE6\xCA\xA7\xB0\xDC!"sv},
    {"kIndexOutOfRange", texts::kIndexOutOfRange,
     "\xCA\xFD\xD7\xE9\xB3\xC9\xD4\xB1\xD2\xFD\xD3\xC3\xCF\xC2\xB1\xEA\xB3\xAC\xB3\xF6\xB6\xA8\xD2\xE5\xB7\xB6\xCE\xA7"sv},
    {"kIndexBelowOne", texts::kIndexBelowOne,
     "\xCA\xFD\xD7\xE9\xB3\xC9\xD4\xB1\xD2\xFD\xD3\xC3\xCF\xC2\xB1\xEA\xB1\xD8\xD0\xEB\xB4\xF3\xD3\xDA\xB5\xC8\xD3\xDA"
     "1"sv},
    {"kStackUnbalanced", texts::kStackUnbalanced,
     "\xB5\xF7\xD3\xC3"
     "DLL\xC3\xFC\xC1\xEE\xBA\xF3\xB7\xA2\xCF\xD6\xB6\xD1\xD5\xBB\xB4\xED\xCE\xF3"sv},
    {"kMarkerValue", support::texts::kMarkerValue, "Quorvel\xB1\xE0\xB3\xCC\xC4\xA3\xBF\xE9"sv},
};

TEST(Texts, AreTheirExactGbkBytes) {
  for (const PinnedText& text : kPinnedTexts) {
    EXPECT_EQ(std::string_view(text.actual), text.gbk) << text.name;
  }
}

TEST(Texts, EveryTextIsPinned) {
  // A text added to one of the .inc files without its bytes above would go unchecked.
  constexpr const char* kAllTexts[] = {
#define DESKFLIP_TEXT(name, text) texts::name,
#include "runtime/runtime_texts.inc"
#undef DESKFLIP_TEXT
#define DESKFLIP_TEXT(name, text) app::texts::name,
#include "app/app_texts.inc"
#undef DESKFLIP_TEXT
#define DESKFLIP_TEXT(name, text) support::texts::name,
#include "support/support_texts.inc"
#undef DESKFLIP_TEXT
  };
  EXPECT_EQ(std::size(kAllTexts), std::size(kPinnedTexts));
  for (const char* text : kAllTexts) {
    EXPECT_TRUE(std::ranges::any_of(kPinnedTexts, [text](const PinnedText& pinned) { return pinned.actual == text; }))
        << text;
  }
}

}  // namespace
}  // namespace deskflip::runtime
