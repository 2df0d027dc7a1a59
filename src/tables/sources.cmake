set(TABLES_SOURCES
  src/tables/index.cpp
  src/tables/moves.cpp
  src/tables/table.cpp
  src/tables/generate.cpp
  src/tables/file.cpp
  src/tables/convert.cpp
)
