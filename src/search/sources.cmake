set(SEARCH_SOURCES
  src/search/limits.cpp
  src/search/tt.cpp
  src/search/ordering.cpp
  src/search/book.cpp
  src/search/search.cpp
  src/search/think.cpp
)
