set(SHELL_SOURCES
  src/shell/engine.cpp
  src/shell/init.cpp
  src/shell/input.cpp
)
# The operating system's side: standard input and output, the clock, the
# table's memory, the endgame tables' files (mapped, or read whole on
# WebAssembly). The rest of the engine is the same on every system.
if(WIN32)
  list(APPEND SHELL_SOURCES src/shell/stdin_windows.cpp src/shell/system_windows.cpp
       src/shell/mapping_windows.cpp)
elseif(EMSCRIPTEN)
  # WebAssembly: input from the host's queue (src/shell/wasm_host.js), the
  # clock and memory through the POSIX calls its C library offers.
  list(APPEND SHELL_SOURCES src/shell/stdin_wasm.cpp src/shell/system_posix.cpp
       src/shell/mapping_read.cpp)
else()
  list(APPEND SHELL_SOURCES src/shell/stdin_posix.cpp src/shell/system_posix.cpp
       src/shell/mapping_posix.cpp)
endif()
