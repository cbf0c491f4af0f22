#include <cstdio>

// The meetings MCP server speaks on standard input and output; until its
// protocol lands it refuses to start so an assistant sees a clear failure.
int main() {
  std::fputs("zuvo_meetings_mcp_stdio: the meetings server is not available in this build\n", stderr);
  return 1;
}
