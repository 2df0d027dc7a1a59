// tt.cpp: not written yet.
