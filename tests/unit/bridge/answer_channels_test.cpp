// The view's ends of the answer channels against a page's end of a real socket pair: answers
// arrive framed and in order however large they are, held answers wait, and a channel whose page
// end is gone is dropped without harm.
#include "gtk/answer_channels.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "gtk/web_extension/bridge_wire.h"

namespace oriel::gtk {
namespace {

using namespace std::chrono_literals;

struct Answer {
  uint64_t call;
  std::optional<std::string> text;
  bool operator==(const Answer&) const = default;
};

// The page's end of one channel: reads and decodes what the view sent.
class PageEnd {
 public:
  // Opens channel `number` in `channels` and keeps the other end.
  PageEnd(AnswerChannels& channels, uint64_t number) {
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    fd_ = ends[1];
    channels.open(number, GObjectRef<GSocket>::adopt(g_socket_new_from_fd(ends[0], nullptr)));
  }
  PageEnd(const PageEnd&) = delete;
  PageEnd& operator=(const PageEnd&) = delete;
  ~PageEnd() { close(); }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // Runs the main loop and reads until `count` answers came, or for `wait` at most.
  std::vector<Answer> read(size_t count, std::chrono::milliseconds wait = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (answers_.size() < count && std::chrono::steady_clock::now() < deadline) {
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      char chunk[64 * 1024];
      const ssize_t got = recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
      if (got > 0) received_.append(chunk, static_cast<size_t>(got));
      decode();
    }
    return std::exchange(answers_, {});
  }

 private:
  void decode() {
    while (received_.size() >= detail::kAnswerHeaderSize) {
      auto header = detail::decode_answer_header(received_.data());
      ASSERT_TRUE(header);
      if (received_.size() - detail::kAnswerHeaderSize < header->length) return;
      Answer answer{header->call, std::nullopt};
      if (header->kind == detail::AnswerKind::kText) {
        answer.text = received_.substr(detail::kAnswerHeaderSize, header->length);
      }
      answers_.push_back(std::move(answer));
      received_.erase(0, detail::kAnswerHeaderSize + header->length);
    }
  }

  int fd_ = -1;
  std::string received_;
  std::vector<Answer> answers_;
};

TEST(AnswerChannels, AnswersArriveFramedAndInOrderHoweverLarge) {
  AnswerChannels channels;
  PageEnd page(channels, 7);
  // Far more than a socket takes at once: the rest goes out as the page reads, and an answer
  // given while the page has made room waits its turn.
  const std::string large = R"({"ok":true,"value":")" + std::string(8 << 20, 'x') + "\"}";
  channels.answer(7, 1, std::nullopt);
  channels.answer(7, 2, R"({"ok":false,"value":"no"})");
  channels.answer(7, 3, large);
  EXPECT_EQ(page.read(2),
            (std::vector<Answer>{{1, std::nullopt}, {2, R"({"ok":false,"value":"no"})"}}));
  channels.answer(7, 4, std::nullopt);
  EXPECT_EQ(page.read(2), (std::vector<Answer>{{3, large}, {4, std::nullopt}}));
}

TEST(AnswerChannels, HeldAnswersWaitUntilEveryHoldIsReleased) {
  AnswerChannels channels;
  PageEnd page(channels, 7);
  channels.hold();
  channels.hold();
  channels.answer(7, 1, std::nullopt);
  channels.answer(7, 2, "\"two\"");
  channels.release();
  EXPECT_TRUE(page.read(1, 100ms).empty());
  channels.release();
  EXPECT_EQ(page.read(2), (std::vector<Answer>{{1, std::nullopt}, {2, "\"two\""}}));
  channels.release();  // one release too many changes nothing
  channels.answer(7, 3, std::nullopt);
  EXPECT_EQ(page.read(1), (std::vector<Answer>{{3, std::nullopt}}));
}

TEST(AnswerChannels, AnswersForAGoneOrUnknownChannelAreDropped) {
  AnswerChannels channels;
  PageEnd gone(channels, 7);
  PageEnd other(channels, 8);
  gone.close();
  // Writing to a closed socket neither stops the process nor disturbs the other channel.
  channels.answer(7, 1, std::string(1 << 20, 'x'));
  channels.answer(7, 2, std::nullopt);
  channels.answer(9, 1, std::nullopt);
  channels.answer(8, 1, "1");
  EXPECT_EQ(other.read(1), (std::vector<Answer>{{1, "1"}}));
  // The page's new channel may take the same number.
  PageEnd again(channels, 7);
  channels.answer(7, 3, std::nullopt);
  EXPECT_EQ(again.read(1), (std::vector<Answer>{{3, std::nullopt}}));
}

TEST(AnswerHeader, ReadsBackWhatIsWrittenAndRefusesWhatNoViewWrites) {
  for (const detail::AnswerHeader& header :
       {detail::AnswerHeader{1, detail::AnswerKind::kNull, 0},
        detail::AnswerHeader{~uint64_t{0}, detail::AnswerKind::kText, 0},
        detail::AnswerHeader{42, detail::AnswerKind::kText, uint64_t{1} << 40}}) {
    auto bytes = detail::encode_answer_header(header);
    auto read = detail::decode_answer_header(bytes.data());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->call, header.call);
    EXPECT_EQ(read->kind, header.kind);
    EXPECT_EQ(read->length, header.length);
  }
  auto null_with_text = detail::encode_answer_header({1, detail::AnswerKind::kNull, 0});
  null_with_text[9] = 1;
  EXPECT_FALSE(detail::decode_answer_header(null_with_text.data()));
  auto unknown_kind = detail::encode_answer_header({1, detail::AnswerKind::kText, 3});
  unknown_kind[8] = 2;
  EXPECT_FALSE(detail::decode_answer_header(unknown_kind.data()));
}

}  // namespace
}  // namespace oriel::gtk
