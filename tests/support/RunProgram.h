#pragma once
// Runs another program the way a user's shell would, without a shell: the
// arguments reach it exactly as given (spaces, quotes, backslashes, Japanese
// names), and its exit status, standard output and standard error come back.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvo::test {

struct ProgramRun {
  int Status = -1;  // the exit status, or -1 when the program did not exit by itself
  std::string Output;
  std::string Errors;
};

// Extra environment variables of the started program, as name and value.
using EnvironmentAdditions = std::vector<std::pair<std::string, std::string>>;

// Starts program (a path, or on Linux a name looked up in PATH) with the
// UTF-8 arguments after its own name, standard input empty and the caller's
// environment plus additions; waits for its end. Throws std::runtime_error
// when it cannot be started.
ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const EnvironmentAdditions& additions = {});

// Text as a program of this system writes it through a C text stream: "\n"
// on Linux, "\r\n" on Windows, where the C runtime's text mode writes every
// line end that way.
std::string NativeLineEnds(std::string_view text);

}  // namespace talvo::test
