#pragma once
// Drops Qt's "OpenType support missing for "Nunito", script N" warnings, which it prints each
// time a font is asked for a script it lacks (Malayalam, Arabic) before it falls back to a face
// that has it: the text shows and prints correctly, the lines only fill standard error. Every
// other message goes on to the handler installed before. The application's theme and
// zelvari-export install it at start.
void silenceFontFallbackWarnings();
