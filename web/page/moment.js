// The run's moment in the address, so that it can be shared: a run starts from the moment the address
// names, the address follows the run's second as it plays, a moment typed into it moves the run there,
// and a run that is ended takes it away (the next run starts from the beginning).
import { keptMoment, readMoment } from './address.js';
import { clockKind } from './clock.js';
import { player } from './player.js';
import { showMessage } from './screen.js';

// How often the address is brought to the run's second: on every seek, a drag would write it more often
// than a browser allows.
const addressEveryMs = 250;

// The address's fragment as the page last wrote or took it. One that differs was typed and its hashchange
// is still to come: written over before then, a viewer who types the second the run is about to leave
// would see the address already at that second, and typing it again would change nothing.
let shownHash = location.hash;
let moment = {}; // the address's moment as read: { seconds }, { bad } or {} for none

function writeAddress(url) {
    history.replaceState(null, '', url);
    shownHash = location.hash;
}

export function addressMoment() {
    return moment;
}

// The moment, kept to the scheduled part (of `duration` seconds); one that is not a number is set aside
// with a short word (the run then starts at the beginning, or goes on where it is).
function momentWithin(duration, otherwise) {
    if (moment.bad !== undefined) {
        return { note: '#t= wants seconds, not ' + moment.bad + ': ' + otherwise + '.' };
    }
    if (moment.seconds === undefined) {
        return {};
    }
    return { seconds: keptMoment(moment.seconds, duration) };
}

// Where a run starts: { seconds } or {} for the beginning, and { note } for a moment set aside.
export function startMoment(duration) {
    return momentWithin(duration, 'the demo starts at the beginning');
}

// The address follows the player's runs, from the moment the page's address names.
export function followMoment(given) {
    moment = given;
    let shownSecond = -1;
    setInterval(function () {
        if (!player.running || clockKind() === 'none') {
            shownHash = location.hash;
            return;
        }
        const second = Math.floor(player.currentTime);
        if (second !== shownSecond && location.hash === shownHash) {
            shownSecond = second;
            writeAddress('#t=' + second);
        }
    }, addressEveryMs);
    // At the end the address names no moment: Replay starts from the beginning. A stopped run keeps the
    // moment the address shows, where the next run starts.
    player.addEventListener('ended', function () {
        writeAddress(location.pathname + location.search);
        moment = {};
    });
    player.addEventListener('emptied', function () {
        moment = readMoment(location.hash);
    });
    // The moment the viewer gave, from the event: by the time it is handled, the address may have been
    // typed again.
    window.addEventListener('hashchange', function (event) {
        shownHash = location.hash;
        moment = readMoment(new URL(event.newURL).hash);
        if (!player.running) {
            return;
        }
        const to = momentWithin(player.duration, 'the demo goes on where it is');
        if (to.note) {
            showMessage(to.note, 'moment');
        } else if (to.seconds !== undefined && Math.floor(player.currentTime) !== Math.floor(to.seconds)) {
            player.currentTime = to.seconds;
        }
    });
}
