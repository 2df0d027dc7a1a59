set(SHELL_SOURCES
  src/shell/engine.cpp
  src/shell/input.cpp
  src/shell/poll.cpp
  src/shell/config.cpp
)
