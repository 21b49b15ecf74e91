// The site kept for playing without the network: the offline worker (service_worker.js) registered, and
// asked to keep the site, once the page has loaded what it plays, so that its copy does not share the
// viewer's connection with the loading. Where the browser has no workers or refuses one, the page plays
// online as before.
export function keepOffline() {
    if (!('serviceWorker' in navigator)) {
        return;
    }
    navigator.serviceWorker.register('service_worker.js').then(function () {
        return navigator.serviceWorker.ready;
    }).then(function (registration) {
        registration.active.postMessage('keep');
    }).catch(function () {});
}
