// The URL parser against addresses whose serialisation the URL standard fixes.
#include <gtest/gtest.h>

#include "oriel/url.h"

namespace oriel {
namespace {

struct HrefCase {
  const char* input;
  const char* href;
};

class UrlHrefTest : public testing::TestWithParam<HrefCase> {};

TEST_P(UrlHrefTest, SerialisesAsTheStandardSays) {
  auto url = Url::parse(GetParam().input);
  ASSERT_TRUE(url) << GetParam().input << ": " << url.error();
  EXPECT_EQ(url->href(), GetParam().href);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, UrlHrefTest,
    testing::Values(HrefCase{"http://localhost:3456", "http://localhost:3456/"},
                    HrefCase{"HTTP://LocalHost:3456/A/b", "http://localhost:3456/A/b"},
                    HrefCase{"  http://example.com/ \t", "http://example.com/"},
                    HrefCase{"ht\ntp://exa\tmple.com/pa\rth", "http://example.com/path"},
                    HrefCase{"http://example.com:80/", "http://example.com/"},
                    HrefCase{"https://example.com:443/x", "https://example.com/x"},
                    HrefCase{"https://example.com:80/x", "https://example.com:80/x"},
                    HrefCase{"ws://example.com:80/", "ws://example.com/"},
                    HrefCase{"wss://example.com:443/", "wss://example.com/"},
                    HrefCase{"ftp://example.com:21/", "ftp://example.com/"},
                    HrefCase{"http://example.com:/", "http://example.com/"},
                    HrefCase{"http://example.com/a/./b/../c", "http://example.com/a/c"},
                    HrefCase{"http://example.com/a/%2e/b/%2E%2e/c/..", "http://example.com/a/"},
                    HrefCase{"http://example.com/../../x", "http://example.com/x"},
                    HrefCase{"http://example.com/a/.", "http://example.com/a/"},
                    HrefCase{"http:\\\\example.com\\a\\b", "http://example.com/a/b"},
                    HrefCase{"http:example.com/", "http://example.com/"},
                    HrefCase{"http:///example.com/", "http://example.com/"},
                    HrefCase{"http://example.com/a b<c>\"d`{e}^",
                             "http://example.com/a%20b%3Cc%3E%22d%60%7Be%7D%5E"},
                    HrefCase{"http://example.com/?a b'<", "http://example.com/?a%20b%27%3C"},
                    HrefCase{"foo://example.com/?a b'<", "foo://example.com/?a%20b'%3C"},
                    HrefCase{"http://example.com/#a b`<\"", "http://example.com/#a%20b%60%3C%22"},
                    HrefCase{"http://example.com/caf\xC3\xA9", "http://example.com/caf%C3%A9"},
                    HrefCase{"http://us er:p@ss:w@example.com/",
                             "http://us%20er:p%40ss%3Aw@example.com/"},
                    HrefCase{"http://user@example.com/", "http://user@example.com/"},
                    HrefCase{"http://:pass@example.com/", "http://:pass@example.com/"},
                    HrefCase{"http://@example.com/", "http://example.com/"},
                    HrefCase{"http://EXAMPLE.%63om/", "http://example.com/"},
                    HrefCase{"http://127.0.0.1:3456/", "http://127.0.0.1:3456/"},
                    HrefCase{"http://0x7f.1/", "http://127.0.0.1/"},
                    HrefCase{"http://2130706433/", "http://127.0.0.1/"},
                    HrefCase{"http://0177.0.0.1/", "http://127.0.0.1/"},
                    HrefCase{"http://127.1/", "http://127.0.0.1/"},
                    HrefCase{"http://192.168.257/", "http://192.168.1.1/"},
                    HrefCase{"http://1.2.3.4./", "http://1.2.3.4/"},
                    HrefCase{"http://[::1]:3456/", "http://[::1]:3456/"},
                    HrefCase{"http://[0:0:0:0:0:0:0:1]/", "http://[::1]/"},
                    HrefCase{"http://[2001:DB8:0:0:1:0:0:1]/", "http://[2001:db8::1:0:0:1]/"},
                    HrefCase{"http://[1:0:0:2::3:0]/", "http://[1::2:0:0:3:0]/"},
                    HrefCase{"http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/"},
                    HrefCase{"http://[1:2:3:4:5:6:7:8]/", "http://[1:2:3:4:5:6:7:8]/"},
                    HrefCase{"http://[1::]/", "http://[1::]/"},
                    HrefCase{"mailto:Someone@Example.com", "mailto:Someone@Example.com"},
                    HrefCase{"tel:+33 1 23", "tel:+33 1 23"},
                    HrefCase{"data:text/plain,a b#x y", "data:text/plain,a b#x%20y"},
                    HrefCase{"mailto:a ?q", "mailto:a%20?q"},
                    HrefCase{"foo://Host/a/../b", "foo://Host/b"},
                    HrefCase{"foo:/a/../b", "foo:/b"}, HrefCase{"foo:/.//p", "foo:/.//p"},
                    HrefCase{"foo://h%41st/", "foo://h%41st/"},
                    HrefCase{"file:///C:/dir/../file.txt", "file:///C:/file.txt"},
                    HrefCase{"file:///C|/x", "file:///C:/x"},
                    HrefCase{"file://localhost/etc/hosts", "file:///etc/hosts"},
                    HrefCase{"file://Server/share", "file://server/share"},
                    HrefCase{"file:/etc/./passwd", "file:///etc/passwd"},
                    HrefCase{"oriel://localhost/index.html", "oriel://localhost/index.html"}));

TEST(UrlTest, ComponentsOfAParsedAddress) {
  auto url = Url::parse("https://user:pw@Example.com:8443/a/b?x=1#frag");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->username(), "user");
  EXPECT_EQ(url->password(), "pw");
  EXPECT_EQ(url->host(), "example.com");
  EXPECT_EQ(url->port(), 8443);
  EXPECT_EQ(url->path(), "/a/b");
  EXPECT_EQ(url->query(), "x=1");
  EXPECT_EQ(url->fragment(), "frag");
  EXPECT_TRUE(url->has_query());
  EXPECT_TRUE(url->has_fragment());

  auto plain = Url::parse("http://localhost:3456/");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->username(), "");
  EXPECT_EQ(plain->password(), "");
  EXPECT_EQ(plain->port(), 3456);
  EXPECT_FALSE(plain->has_query());
  EXPECT_FALSE(plain->has_fragment());
  EXPECT_EQ(plain->query(), "");

  auto empty_query = Url::parse("http://h/?#");
  ASSERT_TRUE(empty_query);
  EXPECT_TRUE(empty_query->has_query());
  EXPECT_TRUE(empty_query->has_fragment());
  EXPECT_EQ(empty_query->query(), "");

  auto opaque = Url::parse("mailto:x@y");
  ASSERT_TRUE(opaque);
  EXPECT_FALSE(opaque->has_host());
  EXPECT_EQ(opaque->host(), "");
  EXPECT_EQ(opaque->path(), "x@y");
}

TEST(UrlTest, RelativeAddressesResolveAgainstABase) {
  auto base = Url::parse("http://example.com/dir/page?q#f");
  ASSERT_TRUE(base);
  const std::pair<const char*, const char*> cases[] = {
      {"other", "http://example.com/dir/other"}, {"../up", "http://example.com/up"},
      {"/root", "http://example.com/root"},      {"//host2/x", "http://host2/x"},
      {"?z", "http://example.com/dir/page?z"},   {"#g", "http://example.com/dir/page?q#g"},
      {"", "http://example.com/dir/page?q"},     {"https://other/", "https://other/"},
  };
  for (const auto& [input, href] : cases) {
    auto url = Url::parse(input, *base);
    ASSERT_TRUE(url) << input;
    EXPECT_EQ(url->href(), href) << input;
  }
}

TEST(UrlTest, RejectsWhatTheStandardRejects) {
  for (const char* input : {
           "",
           "3456:localhost",
           "/relative",
           "http://",
           "http://:80/",
           "http://exa mple.com/",
           "http://example.com:65536/",
           "http://example.com:8x/",
           "http://[::1/",
           "http://[1:2:3:4:5:6:7:8:9]/",
           "http://[::1::]/",
           "http://[1::2]x/",
           "http://1.2.3.256/",
           "http://1.2.3.4.5/",
           "http://0x100000000/",
           "http://a%00b/",
           "http://ex%zzample/",
           "http://caf\xC3\xA9.example/",
           "http://a<b/",
           "http://user@/",
           "https://a^b/",
           "foo://a b/",
       }) {
    EXPECT_FALSE(Url::parse(input)) << input;
  }
}

}  // namespace
}  // namespace oriel
