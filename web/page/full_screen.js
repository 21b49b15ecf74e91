// Full screen for the whole page, where the browser has it.

export function fullScreenAvailable() {
    return !!(document.fullscreenEnabled && document.documentElement.requestFullscreen);
}

export function enterFullScreen() {
    if (!document.fullscreenElement && fullScreenAvailable()) {
        document.documentElement.requestFullscreen().catch(function () {});
    }
}

export function toggleFullScreen() {
    if (document.fullscreenElement) {
        document.exitFullscreen().catch(function () {});
    } else {
        enterFullScreen();
    }
}
