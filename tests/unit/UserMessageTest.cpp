// Messages for the user go to standard error when there is one to read (a console, a file or
// a pipe; the tests always have one), one line each, whatever their kind.
#include <gtest/gtest.h>

#include <string>

#include "host/cli/UserMessage.h"

namespace quill {
namespace {

TEST(UserMessageTest, GoesToStandardErrorAsOneLineEach) {
  testing::internal::CaptureStderr();
  tellUser("quill: cannot write the trace /no/such/file");
  tellUser("quill: no sound (no device)", MessageKind::Notice);
  tellUser("usage: quill [OPTION]...\n  --help  this text", MessageKind::Notice, "QUILL help");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "quill: cannot write the trace /no/such/file\n"
            "quill: no sound (no device)\n"
            "usage: quill [OPTION]...\n  --help  this text\n");
}

}  // namespace
}  // namespace quill
