/*
 * Asks for passwords on the terminal, prompting on stderr so that stdout stays free, and compares
 * two typings of a new one.
 */
#include "foundation/system/TerminalInput.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

QString TerminalInput::ReadHiddenLine(const char *Prompt)
{
    std::fprintf(stderr, "%s", Prompt);
    std::fflush(stderr);
    termios old{};
    const bool tty = tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        // Changes a copy; old is restored after reading, or the terminal would stay without echo.
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty)
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::fprintf(stderr, "\n");
    return QString::fromStdString(line);
}

QString TerminalInput::AskNewPassword(const char *Prompt)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString first = ReadHiddenLine(Prompt);
        // End of input also gives an empty line and so ends the questions.
        if (first.isEmpty())
            return {};
        if (ReadHiddenLine("Repeat the password: ") == first)
            return first;
        std::fprintf(stderr, "The passwords differ.\n");
    }
    return {};
}
