// usermove.cpp: not written yet.
