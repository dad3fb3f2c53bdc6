# Sourced by the real-window test libraries: a work folder, a runtime folder
# for the page file and a home of its own (to see that the program writes
# nothing there), no audio device.
: "${E2E_SHOTS:=$(mktemp -d)}"
test_name=$(basename "$0" .sh)
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
export HOME=$work/home
mkdir "$HOME"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME
export SDL_AUDIODRIVER=dummy
page=$XDG_RUNTIME_DIR/kalivue/page.htm
