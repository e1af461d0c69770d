// A stand-in for the comparison program, for the runner's tests: records where and how it
// was called in "standin-call.txt" of its working folder (folder, process id, argument
// count, one argument a line), writes one line on each output channel, then acts as the
// environment variable DBCOMPARE_STANDIN says: "ok" (the default) writes a report to the
// "-o" path and exits 0, "exit1" exits 1, "abort" aborts, "wait" runs until it is
// terminated or 30 seconds have passed, "stubborn" does the same but answers SIGTERM only
// with a line on standard output, and "undying" also outlives SIGKILL as far as its parent
// can tell (see holdDeath).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <unistd.h>

namespace {

extern "C" void answerTerminate(int)
{
    static const char line[] = "stand-in ignores the request to stop\n";
    (void)!::write(STDOUT_FILENO, line, sizeof line - 1);
}

bool releaseAsked()
{
    return ::access("standin-release", F_OK) == 0;
}

// A program that does not end when killed, as one stuck in the kernel on a hung network
// share: a helper process traces this one and asks to stop it at its exit, which holds it,
// alive, even when it is killed, until the tracer lets go. The helper writes one more line
// on this program's standard output and lets go once the file "standin-release" appears in
// the working folder, or after 30 seconds. Writes "traced" or "untraceable" to
// "standin-undying.txt".
void holdDeath()
{
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    int ready[2];
    if (::pipe(ready) != 0)
        std::exit(3);
    const pid_t program = ::getpid();
    if (::fork() == 0) {
        const long traced = ::ptrace(PTRACE_SEIZE, program, nullptr, reinterpret_cast<void *>(PTRACE_O_TRACEEXIT));
        const char answer = traced == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        if (answer != 'y')
            ::_exit(1);
        for (int i = 0; i < 300 && !releaseAsked(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        static const char line[] = "stand-in's last words\n";
        (void)!::write(STDOUT_FILENO, line, sizeof line - 1);
        ::_exit(0);
    }
    char answer = 'n';
    (void)!::read(ready[0], &answer, 1);
    std::ofstream("standin-undying.txt", std::ios::trunc) << (answer == 'y' ? "traced" : "untraceable") << '\n';
}

} // namespace

int main(int argc, char **argv)
{
    const char *env = std::getenv("DBCOMPARE_STANDIN");
    const std::string mode = env ? env : "ok";
    if (mode == "stubborn")
        std::signal(SIGTERM, answerTerminate);
    if (mode == "undying") {
        std::signal(SIGTERM, SIG_IGN);
        holdDeath();
    }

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
    if (mode == "wait" || mode == "stubborn" || mode == "undying") {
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
