// Writes the numbers of its open file descriptors, one a line, to the file
// named by FDLISTER_OUTPUT, then "end": what a program started by the game
// inherits.
#include <cstdio>
#include <cstdlib>
#include <dirent.h>

int main()
{
    const char *output = std::getenv("FDLISTER_OUTPUT");
    if (!output)
        return 2;
    DIR *fds = opendir("/proc/self/fd");
    if (!fds)
        return 1;
    const int own = dirfd(fds);
    FILE *out = std::fopen(output, "w");
    if (!out)
        return 1;
    while (const dirent *entry = readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] != '.' && fd != own && fd != fileno(out))
            std::fprintf(out, "%d\n", fd);
    }
    closedir(fds);
    std::fputs("end\n", out);
    std::fclose(out);
    return 0;
}
