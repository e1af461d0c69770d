// A stand-in for the comparison program, for the runner's tests: records where and how it
// was called in "standin-call.txt" of its working folder (folder, process id, argument
// count, one argument a line), writes one line on each output channel, then acts as the
// environment variable DBCOMPARE_STANDIN says: "ok" (the default) writes a report to the
// "-o" path and exits 0, "exit1" exits 1, "abort" aborts, "wait" runs until it is
// terminated or 30 seconds have passed, "stubborn" does the same but ignores SIGTERM.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

int main(int argc, char **argv)
{
    const char *env = std::getenv("DBCOMPARE_STANDIN");
    const std::string mode = env ? env : "ok";
    if (mode == "stubborn")
        std::signal(SIGTERM, SIG_IGN);

    char cwd[4096];
    {
        std::ofstream call("standin-call.txt", std::ios::trunc);
        call << (getcwd(cwd, sizeof cwd) ? cwd : "?") << '\n' << getpid() << '\n' << argc - 1 << '\n';
        for (int i = 1; i < argc; ++i)
            call << argv[i] << '\n';
    }
    std::printf("comparing %s\n", mode.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "stand-in on stderr\n");

    if (mode == "exit1")
        return 1;
    if (mode == "abort")
        std::abort();
    if (mode == "wait" || mode == "stubborn") {
        for (int i = 0; i < 300; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return 0;
    }
    if (argc == 7 && argv[6][0] != '\0') {
        std::ofstream report(argv[6], std::ios::trunc);
        report << "stand-in report\n";
    }
    return 0;
}
