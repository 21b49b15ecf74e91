// The scenes as the timeline opens them, in demo milliseconds, for the time bar's chapters; the last one,
// the end titles alone, starts where the scheduled part ends and stays until the demo is ended.

export const chapters = [
    { ms: 0, name: 'sprite rows and title' },
    { ms: 20000, name: 'credits' },
    { ms: 30000, name: 'cube grid' },
    { ms: 52000, name: 'fog column' },
    { ms: 74000, name: 'cube tree' },
    { ms: 90000, name: 'sprite rows' },
    { ms: 98000, name: 'greetings' },
    { ms: 118000, name: 'mesh scene' },
    { ms: 138000, name: 'fly-through' },
    { ms: 140000, name: 'tunnel' },
    { ms: 181000, name: 'end titles' },
];

// A chapter's start in seconds heard, by the program's factor from the time heard to demo time.
export function chapterSeconds(chapter, wallToDemo) {
    return chapter.ms / 1000 / wallToDemo;
}

// The first whole millisecond heard whose demo time is the end titles': a moment later than that shows
// nothing new.
export function scheduledEndSeconds(wallToDemo) {
    return Math.ceil(chapters[chapters.length - 1].ms / wallToDemo) / 1000;
}
