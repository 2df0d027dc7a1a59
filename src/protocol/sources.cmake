set(PROTOCOL_SOURCES
  src/protocol/xboard.cpp
  src/protocol/uci.cpp
  src/protocol/report.cpp
)
