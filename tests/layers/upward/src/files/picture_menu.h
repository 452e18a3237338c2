// A file of the files layer that reaches up into the shell.
#pragma once
#include "shell/main_menu.h"
