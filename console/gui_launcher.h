// Starting the GUI program that sits beside the console program.
#pragma once

// Starts "kelmuxw" from the folder of the running program, in the current
// folder and without arguments, and waits until it ends. False when it could
// not be started.
bool start_gui_and_wait();
