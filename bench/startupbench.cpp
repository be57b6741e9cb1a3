// Start-up benchmark: starts a program again and again on an X display and
// measures the time until its first window is mapped, the processor time it
// has used by then (which depends far less on what else the machine is doing
// than the time does), and the peak memory (VmHWM) of the process at that
// moment. Several programs are measured in turn, round after round, so
// that they share the machine's ups and downs.
//
// usage: startupbench ROUNDS PROGRAM [PROGRAM...]
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Sample
{
    double milliseconds;
    double cpuMilliseconds;
    long peakKiB;
};

long peakMemoryKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

bool waitForMap(xcb_connection_t *connection, std::chrono::steady_clock::time_point deadline)
{
    while (std::chrono::steady_clock::now() < deadline) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
            std::free(event);
            if (mapped)
                return true;
        }
        if (xcb_connection_has_error(connection))
            return false;
        usleep(200);
    }
    return false;
}

bool measure(xcb_connection_t *connection, const char *program, Sample &sample)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program, program, static_cast<char *>(nullptr));
        _exit(127);
    }
    const bool mapped = waitForMap(connection, start + std::chrono::seconds(30));
    sample.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    sample.peakKiB = peakMemoryKiB(pid);
    kill(pid, SIGKILL);
    // All its threads' time, those that had ended included.
    rusage usage{};
    wait4(pid, nullptr, 0, &usage);
    sample.cpuMilliseconds = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
                             + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return mapped;
}

template <typename T>
T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: startupbench ROUNDS PROGRAM [PROGRAM...]\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    const int programs = argc - 2;

    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "startupbench: cannot open the X display\n");
        return 1;
    }
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    std::vector<std::vector<double>> times(programs);
    std::vector<std::vector<double>> cpuTimes(programs);
    std::vector<std::vector<long>> memory(programs);
    for (int round = 0; round < rounds; ++round) {
        for (int p = 0; p < programs; ++p) {
            Sample sample{};
            if (!measure(connection, argv[2 + p], sample)) {
                std::fprintf(stderr, "startupbench: %s showed no window\n", argv[2 + p]);
                return 1;
            }
            times[p].push_back(sample.milliseconds);
            cpuTimes[p].push_back(sample.cpuMilliseconds);
            memory[p].push_back(sample.peakKiB);
        }
    }

    std::printf("%-40s %12s %12s %14s\n", "program", "median ms", "CPU ms", "peak MiB");
    for (int p = 0; p < programs; ++p)
        std::printf("%-40s %12.1f %12.1f %14.1f\n", argv[2 + p], median(times[p]),
                    median(cpuTimes[p]), median(memory[p]) / 1024.0);
    for (int p = 1; p < programs; ++p)
        std::printf("%s / %s: time %.2fx, CPU %.2fx, memory %.2fx\n", argv[2 + p], argv[2],
                    median(times[p]) / median(times[0]), median(cpuTimes[p]) / median(cpuTimes[0]),
                    double(median(memory[p])) / double(median(memory[0])));
    xcb_disconnect(connection);
    return 0;
}
