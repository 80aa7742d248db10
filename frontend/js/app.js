// Vexlora page script: home screen, timed test session, results and review.
// Native data comes only through the bridge that the shell installs before this module runs.

const { invoke } = window.__VEXLORA_BRIDGE__;

const MOCK_QUESTION_COUNT = 40;
const MOCK_SECONDS = 30 * 60;
const SECONDS_PER_PRACTICE_QUESTION = 90;

const state = {
  selectedSubject: null,
  selectedYear: null,
  questions: [],
  answers: new Map(),
  currentIdx: 0,
  timer: null,
  timeLeft: MOCK_SECONDS,
};

// Identity of the running session (0 when none). A submit that waited on its
// confirmation only goes on if the same session is still running afterwards.
let sessionSeq = 0;
let runningSession = 0;

const $ = (id) => document.getElementById(id);
const qs = (selector) => document.querySelector(selector);

// A failed command ends the action that made it, silently. Anything else is a
// fault in this script and is left to surface.
function ignoreCommandFailure(error) {
  if (typeof error !== 'string') throw error;
}

// Wraps a user action for an event listener. The action starts at once, so
// its steps before the first await take effect immediately; a rejected
// command ends it quietly.
function runAction(action) {
  return (...args) => {
    Promise.resolve(action(...args)).catch(ignoreCommandFailure);
  };
}

function readNumber(value) {
  const n = parseInt(value, 10);
  return Number.isNaN(n) || n === 0 ? null : n;
}

// ---------- Screens and views ----------

function showScreen(id) {
  document.querySelectorAll('.screen').forEach((el) => el.classList.remove('active'));
  $(id).classList.add('active');
}

function showView(id) {
  document.querySelectorAll('.view').forEach((el) => el.classList.remove('active'));
  $(id).classList.add('active');
  const view = id.replace(/^view-/, '');
  document.querySelectorAll('.nav-item[data-view]').forEach((btn) => {
    btn.classList.toggle('active', btn.dataset.view === view);
  });
}

// ---------- Home screen ----------

function fillSelect(select, placeholder, items) {
  const options = [new Option(placeholder, '')];
  for (const { value, text } of items) options.push(new Option(text, value));
  select.replaceChildren(...options);
  select.selectedIndex = 0;
}

function resetYearList() {
  fillSelect($('year-select'), '— Select Subject First —', []);
}

function loadExams() {
  return selectExamByName('JAMB');
}

async function selectExamByName(examName) {
  state.selectedSubject = null;
  state.selectedYear = null;
  document.querySelectorAll('.exam-tile').forEach((tile) => {
    tile.classList.toggle('active', tile.dataset.exam === examName);
  });

  const subjects = await invoke('get_subjects', { examName });

  fillSelect(
    $('subject-select'),
    '— Select a Subject —',
    subjects.map((s) => ({ value: String(s.subject_id), text: s.subject_name })),
  );
  resetYearList();
  updateStartBtn();
}

async function onSubjectChange() {
  const subjectId = readNumber($('subject-select').value);
  if (subjectId === null) {
    // Back on the placeholder: forget the old choice so the lists and the
    // stored choice agree.
    state.selectedSubject = null;
    state.selectedYear = null;
    resetYearList();
    updateStartBtn();
    return;
  }

  state.selectedSubject = subjectId;
  state.selectedYear = null;

  const years = await invoke('get_years', { subjectId });

  fillSelect(
    $('year-select'),
    '— Select a Year —',
    years.map((y) => ({ value: String(y), text: String(y) })),
  );
  updateStartBtn();
}

function onYearChange() {
  state.selectedYear = readNumber($('year-select').value);
  updateStartBtn();
}

function isChoice(value) {
  return typeof value === 'number' && !Number.isNaN(value) && value !== 0;
}

function updateStartBtn() {
  $('btn-start-practice').disabled = !(isChoice(state.selectedSubject) && isChoice(state.selectedYear));
}

async function startPractice() {
  const questions = await invoke('get_questions', {
    subjectId: state.selectedSubject,
    examYear: state.selectedYear,
  });
  const subjectName = qs('#subject-select option:checked').textContent;
  startSession(questions, `${subjectName} — ${state.selectedYear}`, false);
}

async function startMock(button) {
  const examName = button.closest('.mock-card').dataset.exam;
  const questions = await invoke('get_random_questions', {
    examName,
    count: MOCK_QUESTION_COUNT,
  });
  startSession(questions, `${examName} Mock Exam`, true);
}

function statCard(value, label) {
  return `<div class="stat-card"><div class="stat-val">${value.toLocaleString()}</div>`
    + `<div class="stat-lbl">${label}</div></div>`;
}

async function loadStats() {
  const stats = await invoke('db_stats');
  const grid = $('stats-grid');
  grid.innerHTML = '';
  grid.insertAdjacentHTML('beforeend', statCard(stats.total, 'Total Questions'));
  for (const item of stats.breakdown) {
    grid.insertAdjacentHTML('beforeend', statCard(item.count, item.exam));
  }
}

async function boot() {
  showScreen('screen-home');
  await loadExams();
  await loadStats();
}

// ---------- Test session ----------

function startSession(questions, title, isMock) {
  if (questions.length === 0) {
    alert('No questions found.');
    return;
  }

  runningSession = ++sessionSeq;
  state.questions = questions;
  state.answers = new Map();
  state.currentIdx = 0;
  state.timeLeft = isMock ? MOCK_SECONDS : SECONDS_PER_PRACTICE_QUESTION * questions.length;

  $('cbt-title').textContent = title;
  $('cbt-progress').textContent = `Question 1 of ${questions.length}`;
  buildQuestionGrid();
  renderQuestion(0);
  updateTimerDisplay();
  startTimer();
  showScreen('screen-cbt');
}

function buildQuestionGrid() {
  const grid = $('question-grid');
  const dots = state.questions.map((_, k) => {
    const dot = document.createElement('button');
    dot.className = 'q-dot';
    dot.textContent = String(k + 1);
    dot.addEventListener('click', () => renderQuestion(k));
    return dot;
  });
  grid.replaceChildren(...dots);
}

function renderQuestion(idx) {
  const total = state.questions.length;
  const q = state.questions[idx];
  state.currentIdx = idx;

  $('q-number').textContent = `Q${idx + 1}`;
  $('q-text').textContent = q.question_text;
  $('opt-a').textContent = q.option_a;
  $('opt-b').textContent = q.option_b;
  $('opt-c').textContent = q.option_c;
  $('opt-d').textContent = q.option_d;
  $('cbt-progress').textContent = `Question ${idx + 1} of ${total}`;

  document.querySelectorAll('.option-btn').forEach((btn) => btn.classList.remove('selected'));
  const chosen = state.answers.get(q.question_id);
  if (chosen !== undefined) qs(`.option-btn[data-opt="${chosen}"]`).classList.add('selected');

  Array.from($('question-grid').children).forEach((dot, k) => {
    dot.classList.toggle('current', k === idx);
  });

  $('btn-prev').disabled = idx === 0;
  $('btn-next').textContent = idx === total - 1 ? 'Finish' : 'Next →';
}

function chooseAnswer(button) {
  const q = state.questions[state.currentIdx];
  state.answers.set(q.question_id, button.dataset.opt);
  document.querySelectorAll('.option-btn').forEach((btn) => {
    btn.classList.toggle('selected', btn === button);
  });
  $('question-grid').children[state.currentIdx].classList.add('answered');
}

function goPrev() {
  if (state.currentIdx > 0) renderQuestion(state.currentIdx - 1);
}

function goNext() {
  if (state.currentIdx < state.questions.length - 1) {
    renderQuestion(state.currentIdx + 1);
  } else {
    finishExam();
  }
}

async function submitExam() {
  const session = runningSession;
  const unanswered = state.questions.length - state.answers.size;
  if (unanswered > 0) {
    let yes = false;
    try {
      yes = await confirm(`You have ${unanswered} unanswered question(s). Submit anyway?`);
    } catch {
      yes = false;
    }
    if (yes !== true) return;
  }
  // The countdown keeps running while the question is open; if it ended the
  // session meanwhile, the results are already on show.
  if (session === 0 || session !== runningSession) return;
  finishExam();
}

function stopTimer() {
  if (state.timer !== null) {
    clearInterval(state.timer);
    state.timer = null;
  }
}

function startTimer() {
  stopTimer();
  state.timer = setInterval(() => {
    state.timeLeft -= 1;
    updateTimerDisplay();
    if (state.timeLeft <= 0) {
      stopTimer();
      finishExam();
    }
  }, 1000);
}

function updateTimerDisplay() {
  const m = String(Math.floor(state.timeLeft / 60)).padStart(2, '0');
  const s = String(state.timeLeft % 60).padStart(2, '0');
  const el = $('cbt-timer');
  el.textContent = `${m}:${s}`;
  el.className = 'cbt-timer';
  if (state.timeLeft <= 300) el.classList.add('warning');
  if (state.timeLeft <= 60) el.classList.add('danger');
}

// ---------- Results ----------

const GRADES = [
  { min: 70, message: '🎉 Excellent!', colour: 'var(--vexo-green)' },
  { min: 50, message: '👍 Good effort!', colour: 'var(--vexo-yellow)' },
  { min: -Infinity, message: '📖 Keep practicing!', colour: 'var(--vexo-red)' },
];

function reviewItem(record, k) {
  const chip = record.is_correct ? 'review-correct-ans' : 'review-wrong-ans';
  let answers = `<span class="${chip}">Your answer: ${record.selected}</span>`;
  if (!record.is_correct) {
    answers += ` <span class="review-correct-ans">Correct: ${record.correct_option}</span>`;
  }
  const explanation = record.explanation
    ? `<div class="review-expl">💡 ${record.explanation}</div>`
    : '';
  return `<div class="review-item ${record.is_correct ? 'correct' : 'wrong'}">`
    + `<div class="review-q"><strong>Q${k}.</strong> ${record.question_text}</div>`
    + `<div class="review-ans">${answers}</div>`
    + `${explanation}</div>`;
}

function finishExam() {
  stopTimer();
  runningSession = 0;

  const review = state.questions.map((q) => {
    const selected = state.answers.get(q.question_id) ?? '—';
    return { ...q, selected, is_correct: selected === q.correct_option };
  });
  const total = review.length;
  const correct = review.filter((r) => r.is_correct).length;
  const wrong = total - correct;
  const pct = Math.round((correct / total) * 100);
  const grade = GRADES.find((g) => pct >= g.min);

  $('score-percent').textContent = `${pct}%`;
  $('score-fraction').textContent = `${correct}/${total}`;
  $('score-message').textContent = grade.message;
  $('score-meta').textContent = `${correct} correct · ${wrong} wrong · ${total} total`;
  $('score-circle').style.borderColor = grade.colour;

  const list = $('review-list');
  list.innerHTML = '';
  review.forEach((record, i) => list.insertAdjacentHTML('beforeend', reviewItem(record, i + 1)));

  // A new result always opens with the review folded away.
  $('review-section').classList.add('hidden');
  $('btn-review').textContent = 'Review Answers';

  showScreen('screen-results');
}

function toggleReview() {
  const hidden = $('review-section').classList.toggle('hidden');
  $('btn-review').textContent = hidden ? 'Review Answers' : 'Hide Review';
}

function backToHome() {
  showScreen('screen-home');
  showView('view-practice');
}

// ---------- Wiring ----------

document.querySelectorAll('.nav-item[data-view]').forEach((btn) => {
  btn.addEventListener('click', () => showView(`view-${btn.dataset.view}`));
});

document.querySelectorAll('.exam-tile').forEach((tile) => {
  tile.addEventListener('click', runAction(() => {
    document.querySelectorAll('.exam-tile').forEach((t) => t.classList.remove('active'));
    tile.classList.add('active');
    return selectExamByName(tile.dataset.exam);
  }));
});

$('subject-select').addEventListener('change', runAction(onSubjectChange));
$('year-select').addEventListener('change', onYearChange);
$('btn-start-practice').addEventListener('click', runAction(startPractice));

document.querySelectorAll('.mock-card').forEach((card) => {
  const button = card.querySelector('button');
  button.addEventListener('click', runAction(() => startMock(button)));
});

document.querySelectorAll('.option-btn').forEach((btn) => {
  btn.addEventListener('click', () => chooseAnswer(btn));
});
$('btn-prev').addEventListener('click', goPrev);
$('btn-next').addEventListener('click', goNext);
$('btn-submit-exam').addEventListener('click', runAction(submitExam));

$('btn-review').addEventListener('click', toggleReview);
$('btn-back-home').addEventListener('click', backToHome);

runAction(boot)();
