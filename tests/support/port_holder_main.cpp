// Holds a port open, without any lock, until its standard input ends: another program
// that had the port before the tool, as a terminal program or a modem manager's probe.
// With a NAME it runs under that command name (as ps shows it), so a test can stand in
// for a program the tool should recognise. Prints "held" once the port is open.
#include <cstdio>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s DEVICE [NAME]\n", argv[0]);
        return 2;
    }
    if (argc == 3)
        prctl(PR_SET_NAME, argv[2]);
    const int fd = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    char byte;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
    close(fd);
    return 0;
}
