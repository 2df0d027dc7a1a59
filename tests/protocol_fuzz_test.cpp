// The inputs the protocol fuzzer found interesting, replayed as whole
// sessions in process: no crash, no assertion or sanitizer report, no hang,
// and the engine still answers a session after each.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "fuzz/protocol_input.h"

namespace {

std::string readData(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void run(const std::string& text) {
    runProtocolInput(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST(ProtocolFuzz, CorpusReplays) {
    const std::string dir = std::string(TARN_TEST_DATA) + "/fuzz-protocol-corpus/";
    std::ifstream list(dir + "INDEX");
    std::string name;
    int replayed = 0;
    while (std::getline(list, name)) {
        testing::internal::CaptureStdout();
        run(readData(dir + name));
        testing::internal::GetCapturedStdout();
        // A plain session afterwards gets its answers: nothing was left broken.
        testing::internal::CaptureStdout();
        run("uci\nisready\nposition startpos moves e2e4\ngo depth 2\n");
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("readyok\n"), std::string::npos) << name;
        EXPECT_NE(out.find("\nbestmove "), std::string::npos) << name;
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}

}  // namespace
