// SPDX-License-Identifier: MIT
// kora-lsp as a program: its options, its exit codes, and byte streams no
// client would send.
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/version.h"
#include "framing.h"
#include "support/process.h"
#include "support/scratch_dir.h"

namespace lsp {
namespace {

using kora_test::Input;
using kora_test::Launch;
using kora_test::Outcome;
using kora_test::Output;
using nlohmann::json;

std::string Message(const json& message) { return Frame(message.dump()); }
std::string Request(int id, const std::string& method) {
  return Message({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", json::object()}});
}
const std::string kExit = Message({{"jsonrpc", "2.0"}, {"method", "exit"}});

Outcome RunServer(const std::string& input, std::vector<std::string> args = {},
                  Output output = Output::Collect) {
  kora_test::ScratchDir scratch;
  scratch.Write("in", input);
  Launch launch;
  launch.program = KORA_LSP_PROGRAM;
  launch.args = std::move(args);
  launch.dir = scratch.path;
  launch.input = Input::File;
  launch.input_file = scratch.path / "in";
  launch.output = output;
  return kora_test::RunChild(launch);
}

// The bodies of the messages in the program's output.
std::vector<json> Replies(const std::string& out) {
  FrameReader reader;
  reader.Feed(out);
  std::vector<json> messages;
  std::string body;
  std::string problem;
  while (reader.Next(body, problem) == FrameStatus::kMessage) messages.push_back(json::parse(body));
  return messages;
}

TEST(Program, HelpAndVersion) {
  Outcome help = RunServer("", {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out.rfind("Usage: kora-lsp", 0), 0u) << help.out;
  EXPECT_TRUE(help.err.empty());
  Outcome version = RunServer("", {"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "kora-lsp " KORA_VERSION "\n");
  Outcome wrong = RunServer("", {"--stdio-please"});
  EXPECT_EQ(wrong.exit_code, 2);
  EXPECT_NE(wrong.err.find("Usage"), std::string::npos);
  EXPECT_TRUE(wrong.out.empty());
}

TEST(Program, ExitCodes) {
  const std::string init = Request(1, "initialize");
  // 0 after shutdown, 1 without, also when the input ends with no exit.
  Outcome clean = RunServer(init + Request(2, "shutdown") + kExit);
  EXPECT_EQ(clean.exit_code, 0);
  const std::vector<json> replies = Replies(clean.out);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[1]["id"], 2);
  EXPECT_EQ(RunServer(init + kExit).exit_code, 1);
  EXPECT_EQ(RunServer(init + Request(2, "shutdown")).exit_code, 0);
  EXPECT_EQ(RunServer("").exit_code, 1);
  // Messages after exit are not read.
  Outcome after = RunServer(init + Request(2, "shutdown") + kExit + Request(3, "shutdown"));
  EXPECT_EQ(Replies(after.out).size(), 2u);
}

TEST(Program, AClientThatGoesAwayEndsNothingBadly) {
  Outcome gone = RunServer(Request(1, "initialize") + Request(2, "shutdown") + kExit, {},
                           Output::ClosedReader);
  EXPECT_EQ(gone.signal, 0);
  EXPECT_FALSE(gone.hung);
}

TEST(Program, NoiseIsAnsweredAndTheServerGoesOn) {
  // Random bytes, framed random bytes and random JSON, then a clean end.
  std::mt19937 random(15);
  std::string noise;
  for (int i = 0; i < 200; ++i) {
    std::string piece(random() % 300, '\0');
    for (char& ch : piece) ch = static_cast<char>(random() % 256);
    switch (i % 4) {
      case 0:
        noise += piece;
        break;
      case 1:
        noise += Frame(piece);
        break;
      case 2:
        noise += "Content-Length: " + std::to_string(random() % 50) + "\r\n\r\n" + piece;
        break;
      default:
        noise += Message({{"jsonrpc", "2.0"},
                          {"id", i},
                          {"method", "textDocument/hover"},
                          {"params", {{"x", piece.size()}}}});
    }
  }
  Outcome run =
      RunServer(noise + "\r\n\r\n" + Request(1, "initialize") + Request(2, "shutdown") + kExit);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::vector<json> replies = Replies(run.out);
  ASSERT_GE(replies.size(), 2u);
  EXPECT_EQ(replies.back()["id"], 2);
  for (const json& reply : replies)
    EXPECT_TRUE(reply.contains("result") || reply.contains("error")) << reply.dump();
}

// A standard input left non-blocking by the client, fed in pieces with
// pauses between them: the server waits for each piece (its reads find the
// pipe empty) and answers every request.
TEST(Program, ANonBlockingInputIsWaitedFor) {
  Launch launch;
  launch.program = KORA_LSP_PROGRAM;
  launch.input = Input::Feed;
  launch.feed = [](int fd, pid_t) {
    const std::string pieces[] = {Request(1, "initialize"), Request(2, "shutdown"), kExit};
    for (const std::string& piece : pieces) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) return;
    }
  };
  launch.nonblocking = true;
  const Outcome run = kora_test::RunChild(launch);
  EXPECT_FALSE(run.hung);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::vector<json> replies = Replies(run.out);
  ASSERT_EQ(replies.size(), 2u) << run.out;
  EXPECT_EQ(replies[1]["id"], 2);
}

// Both standard streams non-blocking, the output read slowly through a
// small pipe: every frame of a large publication arrives whole.
TEST(Program, NonBlockingStreamsLoseNoByte) {
  std::string script;
  for (int i = 0; i < 3000; ++i) script += "a:N" + std::to_string(i) + ";\n";
  const std::string open = Message(
      {{"jsonrpc", "2.0"},
       {"method", "textDocument/didOpen"},
       {"params",
        {{"textDocument",
          {{"uri", "file:///t.krs"}, {"languageId", "kora"}, {"version", 1}, {"text", script}}}}}});
  Launch launch;
  launch.program = KORA_LSP_PROGRAM;
  launch.input = Input::Feed;
  launch.feed =
      kora_test::FeedBytes(Request(1, "initialize") + open + Request(2, "shutdown") + kExit);
  launch.output = Output::SlowReader;
  launch.nonblocking = true;
  const Outcome run = kora_test::RunChild(launch);
  EXPECT_FALSE(run.hung);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  FrameReader reader;
  reader.Feed(run.out);
  std::vector<json> replies;
  std::string body;
  std::string problem;
  while (reader.Next(body, problem) == FrameStatus::kMessage) replies.push_back(json::parse(body));
  EXPECT_EQ(reader.Pending(), 0u);
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_GE(replies[1]["params"]["diagnostics"].size(), 3000u);
  EXPECT_GT(run.out.size(), 300000u);
}

// A body within the size limit that would take more memory parsed than
// the server has (32 million numbers, well over a gigabyte, under a limit
// of 512 MiB) is refused unparsed; the server goes on.
TEST(Program, ABodyTooLargeToParseIsRefused) {
  if (kora_test::kSanitized) GTEST_SKIP() << "no memory limit under the address sanitizer";
  std::string numbers = "[0";
  numbers.reserve(kMaxBodyBytes);
  while (numbers.size() + 3 < kMaxBodyBytes - 64) numbers += ",0";
  const std::string big =
      Frame(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"x":)" + numbers + "]}}");
  kora_test::ScratchDir scratch;
  scratch.Write("in", big + Request(2, "initialize") + Request(3, "shutdown") + kExit);
  Launch launch;
  launch.program = KORA_LSP_PROGRAM;
  launch.input = Input::File;
  launch.input_file = scratch.path / "in";
  launch.memory_limit = rlim_t{512} << 20;
  launch.timeout_seconds = 60;
  const Outcome run = kora_test::RunChild(launch);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::vector<json> replies = Replies(run.out);
  ASSERT_EQ(replies.size(), 3u) << run.out.substr(0, 500);
  EXPECT_EQ(replies[0]["error"]["code"], -32700);
  EXPECT_TRUE(replies[1].contains("result"));
}

}  // namespace
}  // namespace lsp
