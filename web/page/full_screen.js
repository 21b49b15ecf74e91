// Full screen for the whole page, where the browser has it.

export function fullScreenAvailable() {
    return !!(document.fullscreenEnabled && document.documentElement.requestFullscreen);
}

// Full screen, and on a phone or tablet the picture turned to landscape where the browser lets the page
// lock it (only in full screen); where it does not, nothing is said.
export function enterFullScreen() {
    if (!document.fullscreenElement && fullScreenAvailable()) {
        document.documentElement.requestFullscreen().then(function () {
            if (screen.orientation && screen.orientation.lock) {
                return screen.orientation.lock('landscape');
            }
            return null;
        }).catch(function () {});
    }
}

// Leaves full screen; false when the page was not in it.
export function leaveFullScreen() {
    if (!document.fullscreenElement) {
        return false;
    }
    document.exitFullscreen().catch(function () {});
    return true;
}

export function toggleFullScreen() {
    if (!leaveFullScreen()) {
        enterFullScreen();
    }
}
