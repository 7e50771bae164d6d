// What a screen reader reads of the log pane.
#pragma once

// Makes every LogView answer accessibility queries with its text, caret, selection and boundaries.
void InstallLogAccessible();
