// book.cpp: not written yet.
