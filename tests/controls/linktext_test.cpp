#include "controls/linktext.h"

#include <gtest/gtest.h>

namespace {

TEST(LinkText, aTypedLinkOpensAsTypedWithAWebSchemeOnlyWhereItHasNone) {
  struct Row {
    const char* name;
    const char* typed;
    const char* opened;  // nullptr: nothing opens
  };
  const Row rows[] = {
      {"query and fragment stay", "https://example.org/a?b=1&c=2#top", "https://example.org/a?b=1&c=2#top"},
      {"no scheme", "example.org/search?q=paint", "https://example.org/search?q=paint"},
      {"a host with a port is no scheme", "example.org:8080/x", "https://example.org:8080/x"},
      {"a blank is encoded", "example.org/a b", "https://example.org/a%20b"},
      {"an escape stays", "https://example.org/a%20b", "https://example.org/a%20b"},
      {"mail", "mailto:me@example.org", "mailto:me@example.org"},
      {"plain http stays", "http://example.org", "http://example.org"},
      {"a local file never opens", "file:///etc/passwd", nullptr},
      {"nor another program's scheme", "ssh://host", nullptr},
      {"empty", "  ", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto link = linktext::openableLink(row.typed);
    if (!row.opened) {
      EXPECT_FALSE(link);
      continue;
    }
    ASSERT_TRUE(link);
    EXPECT_EQ(link->toString(QUrl::FullyEncoded).toStdString(), row.opened);
  }
}

}  // namespace
