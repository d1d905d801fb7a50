/*
 * Answers whether standard input and standard error are terminals, makes text printable, and asks
 * one-line questions. Ask can hide the typed answer by turning echo off. Given a callback, it
 * polls standard input so the caller's work keeps running, and it checks the program-set
 * Interrupted hook between polls. Every way out of Ask restores the terminal.
 */
#include "cli/Terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "text/TextBasics.h"

namespace Terminal {

std::function<bool()> Interrupted;

std::string Visible(const std::string& text) { return TextBasics::Visible(text); }

bool InputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }
bool OutputIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

std::optional<std::string> Ask(const std::string& prompt, bool hideInput, const std::function<void()>& whileWaiting) {
  std::fprintf(stderr, "%s", prompt.c_str());
  std::fflush(stderr);
  termios saved{};
  // Input is hidden only if the current settings could be read, so restore never writes back a
  // state it did not get.
  const bool hide = hideInput && ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (hide) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  const auto restore = [&] {
    if (!hide) return;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fprintf(stderr, "\n");
  };
  // Until the answer comes, what waits on it keeps going; an interrupt
  // (Ctrl+C) ends the question as no answer, the terminal as it was.
  if (whileWaiting) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    for (;;) {
      const int ready = ::poll(&input, 1, 25);
      if (Interrupted && Interrupted()) {
        restore();
        return std::nullopt;
      }
      // A poll error other than EINTR also leaves the loop, and getline then reports either a line
      // or the end of input.
      if (ready > 0 || (ready < 0 && errno != EINTR)) break;
      if (ready == 0) whileWaiting();
    }
  }
  std::string line;
  const bool got = static_cast<bool>(std::getline(std::cin, line));
  restore();
  if (!got) return std::nullopt;
  return line;
}

}  // namespace Terminal
