// The page has no grant at all. It takes 10,000 numbers and then a message of 1 MB on a
// channel, then tries to fetch what it may not, and loads itself again to try the channel of
// the page before.
const stale = new URLSearchParams(location.search).get('stale');
if (stale === null) {
  await report('no_grant', await settle(() => invoke('plugin:app|version')));
  const channel = new window.__oriel__.Channel();
  const received = [];
  const finished = new Promise((resolve) => {
    channel.onmessage = (message) => {
      received.push(message);
      if (message !== null && typeof message === 'object') resolve();
    };
  });
  await invoke('channel_burst', {channel: channel, count: 10000, large: 1048576});
  await finished;
  const numbers = received.slice(0, -1);
  const large = received[received.length - 1].large;
  await report('stream', {count: numbers.length, inOrder: numbers.every((n, i) => n === i),
                          largeLength: large.length, largeIntact: /^x*$/.test(large)});
  await report('own_fetch', await settle(() => invoke('plugin:channel|fetch', {channel: channel.id})));
  await report('guessed', await settle(() => invoke('plugin:channel|fetch', {channel: 4242})));
  const kept = new window.__oriel__.Channel();  // made, but never passed to a command
  await report('unpassed', {id: kept.id, outcome: await settle(() => invoke('plugin:channel|fetch', {channel: kept.id}))});
  await report('not_exempt', await settle(() => invoke('plugin:channel|list', {})));
  location.replace('index.html?stale=' + channel.id);
} else {
  await report('stale', {id: Number(stale), outcome: await settle(() => invoke('plugin:channel|fetch', {channel: Number(stale)}))});
  // The new page's own channels work as before.
  const channel = new window.__oriel__.Channel();
  const received = [];
  const finished = new Promise((resolve) => {
    channel.onmessage = (message) => {
      received.push(message);
      if (received.length === 3) resolve();
    };
  });
  await invoke('channel_burst', {channel: channel, count: 3, large: 0});
  await finished;
  await report('after_reload', received);
  await invoke('done');
}
