set(SHELL_SOURCES
  src/shell/engine.cpp
  src/shell/input.cpp
  src/shell/stdin_posix.cpp
  src/shell/system_posix.cpp
)
