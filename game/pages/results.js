// Draws the race on the game's results pages: the outcome, every player's
// route of articles side by side, one step a click, with the steps that no
// link makes marked, the shortest route beside them once it is known, the
// group's wins of the evening when known, and a table of clicks and times.
// Everything drawn comes from other players, so it is set as text and never
// as markup. Called with the results as data.
(function (results) {
    'use strict';
    if (location.protocol !== 'qrc:')
        return;

    function element(tag, className, text) {
        const e = document.createElement(tag);
        if (className)
            e.className = className;
        if (text !== undefined)
            e.textContent = text;
        return e;
    }

    function route(player) {
        const section = element('section', 'route ' + player.result + (player.you ? ' you' : ''));
        const heading = element('h2', 'heading');
        heading.title = player.nick;
        heading.appendChild(element('span', 'nick', player.nick));
        if (player.you)
            heading.appendChild(element('span', 'tag', 'you'));
        section.appendChild(heading);
        section.appendChild(element('p', 'summary',
                                    player.caption + ' \u00b7 ' + player.time));
        const stations = element('ol', 'stations');
        if (player.path.length === 0)
            stations.appendChild(element('li', 'station none', 'no article yet'));
        // A step that no link makes is marked on the article it led to, and
        // so is one that this copy did not see.
        const gaps = new Map();
        for (const gap of player.gaps || [])
            gaps.set(gap.step + 1, gap.text);
        const unseen = new Map();
        for (const step of player.unseen || [])
            unseen.set(step.step + 1, step.text);
        player.path.forEach(function (title, index) {
            let place = '';
            if (index === 0)
                place = ' start';
            if (index === player.path.length - 1)
                place += ' end';
            if (gaps.has(index))
                place += ' gap';
            else if (unseen.has(index))
                place += ' unseen';
            const station = element('li', 'station' + place);
            const name = element('span', 'title', title);
            const note = gaps.get(index) || unseen.get(index);
            name.title = note ? title + ' (' + note + ')' : title;
            station.appendChild(name);
            stations.appendChild(station);
        });
        section.appendChild(stations);
        if (gaps.size > 0) {
            const notes = element('ul', 'gaps');
            for (const text of gaps.values())
                notes.appendChild(element('li', null, text));
            section.appendChild(notes);
        }
        if (unseen.size > 0) {
            const notes = element('ul', 'unseen');
            for (const text of unseen.values())
                notes.appendChild(element('li', null, text));
            section.appendChild(notes);
        }
        return section;
    }

    function shortest(found) {
        const section = element('section', 'route shortest');
        const heading = element('h2', 'heading', found.caption);
        heading.title = found.caption;
        section.appendChild(heading);
        // The stations show the route; the line under the heading its length,
        // or why there is none.
        const clicks = found.path.length - 1;
        const summary = element('p', 'summary',
                                found.path.length === 0 ? found.text
                                : clicks === 1 ? '1 click' : clicks + ' clicks');
        summary.title = found.text;
        section.appendChild(summary);
        const stations = element('ol', 'stations');
        found.path.forEach(function (title, index) {
            let place = index === 0 ? ' start' : '';
            if (index === found.path.length - 1)
                place += ' end';
            const station = element('li', 'station' + place);
            const name = element('span', 'title', title);
            name.title = title;
            station.appendChild(name);
            stations.appendChild(station);
        });
        section.appendChild(stations);
        return section;
    }

    function axis(steps) {
        const column = element('div', 'axis');
        column.appendChild(element('div', 'axis-heading', 'Clicks'));
        const numbers = element('ol', 'stations');
        for (let click = 0; click < steps; ++click)
            numbers.appendChild(element('li', 'station', String(click)));
        column.appendChild(numbers);
        return column;
    }

    function row(player) {
        const tr = element('tr', player.result);
        tr.appendChild(element('td', 'nick', player.nick + (player.you ? ' (you)' : '')));
        tr.appendChild(element('td', 'result', player.caption));
        tr.appendChild(element('td', 'clicks',
                               (player.clicksAtLeast ? 'at least ' : '') + String(player.clicks)));
        tr.appendChild(element('td', 'time', player.time));
        return tr;
    }

    function draw() {
        const outcome = document.getElementById('outcome');
        const race = document.getElementById('race');
        const routes = document.getElementById('routes');
        const table = document.querySelector('#standings tbody');
        if (!outcome || !race || !routes || !table)
            return;
        if (results.outcome)
            outcome.textContent = results.outcome;
        const score = document.getElementById('score');
        if (score) {
            score.textContent = results.score ? results.score.text : '';
            score.hidden = !results.score;
        }
        // A race looked back on from the lobby has no game window to close.
        const back = document.getElementById('back');
        if (back)
            back.hidden = !!results.lookingBack;
        // Drawn again when more is known: what was drawn before goes.
        routes.textContent = '';
        table.textContent = '';
        const checkError = document.getElementById('check-error');
        if (checkError)
            checkError.remove();
        const shortestRoutes = results.shortest || [];
        let steps = 1;
        for (const player of results.players)
            steps = Math.max(steps, player.path.length);
        for (const found of shortestRoutes)
            steps = Math.max(steps, found.path.length);
        routes.appendChild(axis(steps));
        for (const player of results.players) {
            routes.appendChild(route(player));
            table.appendChild(row(player));
        }
        for (const found of shortestRoutes)
            routes.appendChild(shortest(found));
        if (results.checkError) {
            const note = race.appendChild(element('p', 'check-error',
                                     'The routes could not be checked against the ' +
                                     'encyclopedia (' + results.checkError + ').'));
            note.id = 'check-error';
        }
        race.hidden = results.players.length === 0;
    }

    if (document.readyState === 'loading')
        document.addEventListener('DOMContentLoaded', draw);
    else
        draw();
})
