// wavelot-asr: turns a 16 kHz mono WAV into timed words for Auto Edit.
#include "asr_worker/Worker.h"

int main (int argc, char** argv)
{
    return asr::runWorker (std::vector<std::string> (argv + 1, argv + argc));
}
