// Another program writing the data folder's files while the schedule book runs, as sync tools
// do, in the ways they do it. It runs as a process of its own, at its own pace, and prints each
// line it added.
//
//   sync_tool MODE FILE TAG COUNT PERIOD_MS [START_DELAY_MS]
//
// MODE:
//   rename   reads the file, writes it with one more line to a new file and swaps that in, as a
//            careful writer does: what it replaced is looked at, and another program's write
//            made meanwhile is taken into its version
//   append   appends one line
//   slow     cuts the file to nothing, then writes the old lines and one more in three pieces,
//            half a second apart, into the same file
//   empty    cuts the file to nothing and leaves it so
//   cut-line cuts the file in the middle of a line half way through
//   cut-end  cuts the file at the line end nearest its middle
// COUNT times, PERIOD_MS apart. A line added is "S 0,2002,1,<n>,8,<m>,<TAG> <i>" (the memo: a line
// "<TAG> <i>").
#include <chrono>
#include <cstdio>
#include <stdio.h> // renameat2
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_all(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            std::perror("write");
            std::exit(2);
        }
        done += static_cast<std::size_t>(n);
    }
}

void pause_ms(long ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: sync_tool MODE FILE TAG COUNT PERIOD_MS [START_DELAY_MS]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const std::string path = argv[2];
    const std::string tag = argv[3];
    const int count = std::atoi(argv[4]);
    const long period = std::atol(argv[5]);
    const bool memo = path.size() >= 8 && path.compare(path.size() - 8, 8, "memo.txt") == 0;
    pause_ms(argc > 6 ? std::atol(argv[6]) : 0);
    for (int i = 0; i < count; ++i) {
        std::string line;
        if (memo)
            line = tag + " " + std::to_string(i);
        else
            line = "S 0,2002,1," + std::to_string(1 + i % 28) + ",8," + std::to_string(i % 60) + "," + tag + " "
                + std::to_string(i) + "\r\n";
        std::string old = read_file(path);
        // The memo keeps no line break after its last line.
        const auto with_line = [&](const std::string& before) {
            return memo ? before + (before.empty() ? "" : "\r\n") + line : before + line;
        };
        const std::string added = with_line(old);
        if (mode == "rename") {
            // A careful writer: it swaps its version in and looks at what it replaced. When that
            // is not what it read, another program wrote meanwhile: it adds its line to that
            // version instead and swaps again, so nothing the other wrote is lost by it.
            const std::string temporary = path + ".~sync";
            std::string theirs = old;     // the latest version of the other program's it has seen
            std::string in_place = old;   // what it believes the file holds
            for (;;) {
                std::string mine = theirs;
                if (mine.find(line) == std::string::npos)
                    mine = with_line(mine);
                const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                write_all(fd, mine);
                ::close(fd);
                if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) {
                    std::perror("renameat2");
                    return 2;
                }
                const std::string replaced = read_file(temporary);
                ::unlink(temporary.c_str());
                if (replaced == in_place)
                    break;
                theirs = replaced;
                in_place = mine;
            }
        } else if (mode == "append") {
            const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
            write_all(fd, memo ? "\r\n" + line : line);
            ::close(fd);
        } else if (mode == "slow") {
            const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
            const std::size_t piece = added.size() / 3 + 1;
            for (std::size_t at = 0; at < added.size(); at += piece) {
                pause_ms(500);
                write_all(fd, added.substr(at, piece));
            }
            ::close(fd);
        } else if (mode == "empty" || mode == "cut-line" || mode == "cut-end") {
            std::size_t keep = 0;
            if (mode != "empty") {
                const std::size_t middle = old.size() / 2;
                const std::size_t end = old.find('\n', middle);
                keep = end == std::string::npos ? old.size() : end + 1;
                if (mode == "cut-line")
                    keep = keep >= 6 ? keep - 6 : 0; // inside the line that ends there
            }
            if (::truncate(path.c_str(), static_cast<off_t>(keep)) != 0) {
                std::perror("truncate");
                return 2;
            }
            line.clear();
        } else {
            std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
            return 2;
        }
        if (!line.empty()) {
            std::fputs(memo ? (line + "\n").c_str() : line.c_str(), stdout);
            std::fflush(stdout);
        }
        pause_ms(period);
    }
    return 0;
}
